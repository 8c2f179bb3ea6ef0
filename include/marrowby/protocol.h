/* The texts of the Marrowby protocol: the mode codes a request names, the member names of an
 * answer, and the fixed messages the plug-in writes into it. The plug-in writes its answers from
 * these literals and hosts read answers with them, so that no host matches an answer against a
 * literal of its own. Every macro is one string literal (several concatenate into one at compile
 * time); the header compiles as C and as C++ and declares nothing else.
 */
#ifndef MARROWBY_PROTOCOL_H
#define MARROWBY_PROTOCOL_H

/* The seven mode codes, the exact and case-sensitive values of a request's "Group". The renal
 * mode is "NRD"; the "RENAL" in the unknown-mode message is not a code. */
#define MARROWBY_MODE_APC "APC"
#define MARROWBY_MODE_ACC "ACC"
#define MARROWBY_MODE_NCC "NCC"
#define MARROWBY_MODE_PCC "PCC"
#define MARROWBY_MODE_NAC "NAC"
#define MARROWBY_MODE_EM "EM"
#define MARROWBY_MODE_NRD "NRD"

/* Members of an answer. The root holds "Success", "Errors" (only when there are any), the spell
 * output and "Episodes"; each episode "Id", "Success", "Errors" and its output, such as "HRG";
 * CS_Explain adds "Trace" at the end of the root. */
#define MARROWBY_MEMBER_SUCCESS "Success"
#define MARROWBY_MEMBER_ERRORS "Errors"
#define MARROWBY_MEMBER_ID "Id"
#define MARROWBY_MEMBER_EPISODES "Episodes"
#define MARROWBY_MEMBER_HRG "HRG"
#define MARROWBY_MEMBER_TRACE "Trace"

/* Members of one error object, in the order written; "Section" only when the error's section is
 * not that of the list it stands in. */
#define MARROWBY_MEMBER_FIELD "Field"
#define MARROWBY_MEMBER_MESSAGE "Message"
#define MARROWBY_MEMBER_VALUE "Value"
#define MARROWBY_MEMBER_INDEX "Index"
#define MARROWBY_MEMBER_SECTION "Section"

/* The "Field" of the errors the plug-in raises about the request as a whole rather than a field. */
#define MARROWBY_FIELD_PLUGIN "PLUGIN"

/* The "Message" of the "PLUGIN" error when "Group" names no prepared mode (also every request
 * before a good preparation). */
#define MARROWBY_UNKNOWN_MODE_MESSAGE "Unknown grouping method, please use APC/ACC/PCC/NAC/EM/NCC/RENAL"
/* The "Message" of the "PLUGIN" error when the mode could not run at all; no output is written. */
#define MARROWBY_INTERNAL_ERROR_MESSAGE "Internal grouping processor error"
/* The "Message" of the "PLUGIN" error a mode writes, before the internal error, when it serves a
 * request without having been prepared. The spelling is the protocol's. */
#define MARROWBY_NOT_PREPARED_TAIL " Processor has not been initalised"
#define MARROWBY_NOT_PREPARED_EM_MESSAGE "EM" MARROWBY_NOT_PREPARED_TAIL
#define MARROWBY_NOT_PREPARED_NAC_MESSAGE "NAC" MARROWBY_NOT_PREPARED_TAIL
#define MARROWBY_NOT_PREPARED_NRD_MESSAGE "Renal" MARROWBY_NOT_PREPARED_TAIL

/* The first bytes of every answer to a request whose "Group" names no prepared mode, up to and
 * including the closing quote of its message: a host may compare an answer's start with it
 * (sizeof minus one bytes) without parsing the answer. */
#define MARROWBY_UNKNOWN_MODE_ANSWER_START                                                   \
  "{\"" MARROWBY_MEMBER_SUCCESS "\":false,\"" MARROWBY_MEMBER_ERRORS "\":[{\"" MARROWBY_MEMBER_FIELD \
  "\":\"" MARROWBY_FIELD_PLUGIN "\",\"" MARROWBY_MEMBER_MESSAGE "\":\"" MARROWBY_UNKNOWN_MODE_MESSAGE "\""

#endif /* MARROWBY_PROTOCOL_H */
