/* The public header must compile as C: this file is built and never linked into anything. */
#include "marrowby/plugin.h"

size_t marrowby_header_check(char* buffer, size_t capacity) {
  PluginInfo info;
  IProcessor* processor = GetPlugin();
  (void)processor;
  (void)Info(&info);
  return CS_Process(NULL, "{}", buffer, capacity);
}
