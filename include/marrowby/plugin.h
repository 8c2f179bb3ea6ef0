/* Public interface of the Marrowby casemix classification plug-in.
 *
 * A host loads ProcessorMarrowby.so, calls CS_Prepare (or CS_PrepareChecked) once with the folder
 * that holds the six enciphered reference tables, then CS_Process once per request. The C part of
 * this header compiles as C and as C++; the IProcessor interface is C++ only.
 *
 * Loading: dlopen(path, RTLD_NOW | RTLD_LOCAL) and dlsym for each export; a host never links the
 * plug-in. One loaded instance holds one processor with one set of tables: a host that needs
 * several table sets, or a second try after a failed preparation, loads another instance, best
 * by dlopen of a copy of the file under another path (dlmopen with LM_ID_NEWLM works too, but
 * loads the C and C++ runtimes again and the C library allows only about ten such namespaces).
 * Each loaded instance takes a little of the static TLS space that the C library keeps for
 * modules loaded later: about a hundred instances fit at once.
 *
 * Shutdown: there is no shutdown export. dlclose (or the end of the process) destroys the
 * processor and frees its tables; call it when no call into the plug-in is running on any thread.
 * Every text and object the plug-in handed out is invalid after it.
 *
 * Platform: Linux with glibc 2.33 or later and a libstdc++ that provides GLIBCXX_3.4.29 (those
 * of Debian 12 or later), on the architecture the plug-in was built for.
 */
#ifndef MARROWBY_PLUGIN_H
#define MARROWBY_PLUGIN_H

#include <stddef.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(MARROWBY_BUILDING)
#define MARROWBY_EXPORT __attribute__((visibility("default")))
#else
#define MARROWBY_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Filled by Info: two integers, then four static texts owned by the plug-in. */
typedef struct PluginInfo {
  int major;
  int minor;
  const char* name;
  const char* kind;
  const char* protocolFormat;
  const char* description;
} PluginInfo;

#ifdef __cplusplus
class IProcessor;
#else
typedef struct IProcessor IProcessor;
#endif

/* The versions this header describes, equal to what CS_VersionMjr, CS_VersionMnr and GetVersion
 * of the plug-in built with it return: a host compares them at load time to know that header and
 * plug-in agree. A plug-in of the same major version and a later minor one keeps every export and
 * text of this header. */
#define MARROWBY_VERSION_MAJOR 1
#define MARROWBY_VERSION_MINOR 0
#define MARROWBY_VERSION_BUILD 11

/* Identity exports: constant answers; they never create the processor. */
MARROWBY_EXPORT const char* CS_PluginName(void);
MARROWBY_EXPORT const char* CS_ProtocolFormat(void);
MARROWBY_EXPORT const char* CS_Description(void);
MARROWBY_EXPORT int CS_VersionMjr(void);
MARROWBY_EXPORT int CS_VersionMnr(void);
MARROWBY_EXPORT int GetVersion(void);
/* Fills and returns the caller's record; a null pointer returns null and writes nothing. */
MARROWBY_EXPORT PluginInfo* Info(PluginInfo* info);

/* The process-wide processor, created on first use; null only when it cannot be created. The
 * object belongs to the plug-in: the host never deletes or copies it, and it stays valid until
 * the plug-in is unloaded. Its operations are those of the C exports below (Prepare as
 * CS_Prepare, Process as CS_Process, GetSchema as CS_GetSchema) on the same processor. */
MARROWBY_EXPORT IProcessor* GetPlugin(void);

/* Preparation, by any of the preparation exports, happens once per loaded instance, before any
 * other working export, from one thread. A call that loads all six tables keeps them, also when
 * a mode could not prepare with them, and every later call fails with "already prepared". A host
 * therefore does not retry a failed preparation in the same loaded instance: it loads another
 * instance for another try (see Loading, above).
 *
 * The key: the six tables are deciphered with the table key. CS_Prepare and CS_PrepareChecked
 * take the setting MARROWBY_TABLE_KEY, read from the environment by the call: its value when set
 * and not empty (1 to 56 bytes), else the built-in key with which the demo tables are enciphered.
 * CS_PrepareWithKey takes the key from the host instead. The plug-in never prints, logs or
 * returns the key. */

/* Loads the six tables from dataFolder and prepares the modes. dataFolder is a plain prefix of the
 * file names ("data/" reads "data/Lists.csv.enc", "data/v2_" reads "data/v2_Lists.csv.enc"); a text
 * without its trailing '/' that names a folder, where no table file exists under the prefix as
 * written, is read as that folder. A table whose deciphered text is damaged (not UTF-8, or holding
 * NUL bytes or control characters other than tab, CR and LF) is refused: false. A table naming a
 * missing rule or list raises TableLoadError (a std::runtime_error) to C++ hosts; hosts that cannot
 * catch exceptions use CS_PrepareChecked. A table cut at a block boundary still deciphers to good
 * text: the folder's SHA256SUMS (written by "marrowby tables encrypt", in the format "sha256sum -c"
 * reads) is what tells, and the plug-in does not read it. A host verifies it before preparing, as
 * the marrowby command and the Python package do. */
MARROWBY_EXPORT bool CS_Prepare(const char* dataFolder);

/* Never throws: 1 ready; 0 a table that cannot be read, a mode not prepared, already prepared, or
 * a null dataFolder; -1 a table refused for what it holds (damaged, deciphering to no table text,
 * or naming a missing rule or list). Why is copied into message (NUL-terminated), one reason per
 * line, naming the files: a table that cannot be read with the system's reason, a damaged table
 * with its first damaged row, an empty table as empty, "the tables in ... decipher to nothing
 * usable: the table key may be wrong" when every table deciphers to noise; a mode that could not
 * prepare gives "mode APC could not prepare" and then one line per binding that the tables lack,
 * such as: APC: trigger section "USPC1" has no trigger type "TRETSPEF". A message longer than
 * capacity is cut after the last whole line that fits (a first line longer than the buffer is cut
 * to it). */
MARROWBY_EXPORT int CS_PrepareChecked(const char* dataFolder, char* message, size_t capacity);

/* CS_PrepareChecked with the table key handed over by the host, in place of the MARROWBY_TABLE_KEY
 * setting: the keyLength bytes at key (1 to 56 bytes, taken as they are, without a terminator), or
 * the built-in default key when key is null and keyLength 0, whatever the setting says. Same
 * results and message as CS_PrepareChecked; a key of another length gives 0 and says so. The key
 * is only read, during the call: the plug-in wipes every copy it made of it before returning, and
 * the caller wipes its own when it likes. Never throws. */
MARROWBY_EXPORT int CS_PrepareWithKey(const char* dataFolder, const char* key, size_t keyLength,
                                      char* message, size_t capacity);

/* Groups the request exactly as CS_Process does and answers the same response with one more member
 * at its end, "Trace": an array of the events of the grouping in the order in which they happened
 * (steps, validation errors, trigger lookups with every row and rule condition tried, codes
 * consumed or combined, output items written). A request's trace is bounded; past the bound one
 * "trace cut" event ends it. Same buffer and length rules as CS_Process; never throws. */
MARROWBY_EXPORT size_t CS_Explain(const char* request, char* buffer, size_t capacity);

/* Serves one request. Returns 0 when buffer is null or capacity below 256; otherwise the response
 * length plus one when it fitted, or the full length when it was cut (result >= capacity). After
 * CS_Prepare has returned, safe to call from several threads at once.
 * Until a preparation has loaded the tables (before CS_Prepare, or after one that could not read
 * them), no mode is known: every well-formed request is answered with the "PLUGIN" error
 * MARROWBY_UNKNOWN_MODE_MESSAGE, an answer that starts with MARROWBY_UNKNOWN_MODE_ANSWER_START
 * (protocol.h). */
MARROWBY_EXPORT size_t CS_Process(void* reserved, const char* request, char* buffer, size_t capacity);

/* Writes the schema document; same length rules as CS_Process, without the minimum capacity.
 * Until a preparation has loaded the tables, its list of modes is empty. */
MARROWBY_EXPORT size_t CS_GetSchema(char* buffer, size_t capacity);

#ifdef __cplusplus
} /* extern "C" */

/* The exported abstract interface handed out by GetPlugin. Its virtual slot order is part of the
 * binary interface: destructor, Process, GetSchema, Prepare. */
class IProcessor {
 public:
  IProcessor() = default;
  IProcessor(const IProcessor&) = default;
  IProcessor& operator=(const IProcessor&) = default;
  virtual ~IProcessor() = default;
  virtual size_t Process(void* reserved, const char* request, char* buffer, size_t capacity) = 0;
  virtual size_t GetSchema(char* buffer, size_t capacity) = 0;
  virtual bool Prepare(const char* dataFolder) = 0;
};
#endif

#endif /* MARROWBY_PLUGIN_H */
