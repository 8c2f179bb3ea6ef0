/* The public headers must compile as C: this file is built and never linked into anything. */
#include "marrowby/plugin.h"
#include "marrowby/protocol.h"

/* Every protocol text is a string literal that C can concatenate and store. */
static const char* const protocolTexts[] = {
    MARROWBY_MODE_APC MARROWBY_MODE_ACC MARROWBY_MODE_NCC MARROWBY_MODE_PCC MARROWBY_MODE_NAC
        MARROWBY_MODE_EM MARROWBY_MODE_NRD,
    MARROWBY_MEMBER_SUCCESS MARROWBY_MEMBER_ERRORS MARROWBY_MEMBER_ID MARROWBY_MEMBER_EPISODES
        MARROWBY_MEMBER_HRG MARROWBY_MEMBER_TRACE,
    MARROWBY_MEMBER_FIELD MARROWBY_MEMBER_MESSAGE MARROWBY_MEMBER_VALUE MARROWBY_MEMBER_INDEX
        MARROWBY_MEMBER_SECTION MARROWBY_FIELD_PLUGIN,
    MARROWBY_UNKNOWN_MODE_MESSAGE MARROWBY_INTERNAL_ERROR_MESSAGE MARROWBY_NOT_PREPARED_EM_MESSAGE
        MARROWBY_NOT_PREPARED_NAC_MESSAGE MARROWBY_NOT_PREPARED_NRD_MESSAGE,
    MARROWBY_UNKNOWN_MODE_ANSWER_START,
};

size_t marrowby_header_check(char* buffer, size_t capacity) {
  PluginInfo info;
  IProcessor* processor = GetPlugin();
  (void)processor;
  (void)Info(&info);
  (void)protocolTexts;
  return CS_Process(NULL, "{}", buffer, capacity);
}
