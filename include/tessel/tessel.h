/* The exports of the Tessel grouping plug-in (libtessel.so), as a host sees them.
 *
 * Calling order: the identity exports at any time; CS_Prepare with the folder of reference
 * tables (it ends with a path separator) before grouping, again to reload; then CS_GetSchema
 * and CS_Process any number of times. One thread at a time: the plug-in takes no locks.
 *
 * Output convention of CS_Process and CS_GetSchema: the caller owns the buffer; the plug-in
 * never writes past `capacity`, always ends what it wrote with a NUL, and returns the count of
 * bytes the complete text needed. A result >= capacity means the text may have been cut: ask
 * again with a buffer of at least result + 1 bytes. CS_Process needs a capacity of 256 or more.
 *
 * CS_PrepareReport describes the most recent CS_Prepare as one JSON object, with the output
 * convention of CS_GetSchema (any capacity):
 *   {"Loaded":true,"Error":"","Methods":[{"Group":"APC","Prepared":true,"Reason":""},...],
 *    "Damage":[]}
 * "Loaded": the tables were read and grouping is allowed; otherwise "Error" says why, for a
 * person ("Lists.csv.enc, row 812: ..."), and "Methods" is empty. "Methods": every method, in
 * the schema's order; "Reason" says what a method that did not prepare could not bind.
 * "Damage": one text per problem seen in table files that did load; it changes no answer, and
 * what to do about it is the host's choice. Before any CS_Prepare, Loaded is false.
 * Older builds of the plug-in lack this export; a host should look it up and do without.
 *
 * CS_ProcessTraced answers exactly as CS_Process does (the same buffer contract, the same
 * bytes, the same count) and also writes why: the trace, one JSON object with the output
 * convention of CS_GetSchema (any capacity, a null `trace` included):
 *   {"Group":"APC","Records":[{"Record":"Spell","Id":"S1"},{"Record":"Episode 1","Id":"1"}],
 *    "Steps":[{"Step":"CombinationLogic","Record":"Episode 1","Events":[...],"Result":true},
 *             ...]}
 * Each step that ran, in order, holds its decisions ({"Event":"Clause",...,"Row":{"File":
 * "RuleDefs.csv.enc","Row":26}}, "Lookup", "Group", "Entry", "Chosen", "Field", ...), the
 * steps it ran, and what changed while it was the innermost open step: {"Event":"Set",
 * "Record":..,"Item"|"List":name,"Old":..,"New":..} (null for absent), {"Event":"Success"},
 * {"Event":"Error","RaisedBy":step,"Field":..,"Message":..,"Value":..,"Index":..}. A request that
 * is not understood, or a call refused for its answer buffer, has a trace without steps.
 * CS_TraceLength gives the capacity the latest trace needs, its NUL included, so that a host
 * whose trace buffer was too small can grow it and ask again. Tracing costs nothing to
 * CS_Process. Builds before these exports lack them.
 */
#ifndef TESSEL_TESSEL_H_
#define TESSEL_TESSEL_H_

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h> /* CS_Prepare answers a bool */
#endif

#if defined(TESSEL_BUILDING_PLUGIN)
#define TESSEL_EXPORT __attribute__((visibility("default")))
#else
#define TESSEL_EXPORT
#endif

#ifdef __cplusplus
/* The plug-in's processor, reachable through GetPlugin(). */
class TESSEL_EXPORT IProcessor {
 public:
  IProcessor();
  IProcessor(const IProcessor& other);
  IProcessor& operator=(const IProcessor& other);
  virtual ~IProcessor();
  virtual int32_t Process(int32_t unused, const char* request, char* buffer,
                          size_t capacity) = 0;
  virtual int32_t GetSchema(char* buffer, size_t capacity) = 0;
  virtual bool Prepare(const char* folder) = 0;
};
extern "C" {
#else
typedef struct IProcessor IProcessor;
#endif

typedef struct PluginInfo {
  int32_t version_major;
  int32_t version_minor;
  const char* name;
  const char* kind;
  const char* protocol;
  const char* description;
} PluginInfo;

TESSEL_EXPORT int32_t GetVersion(void);
TESSEL_EXPORT PluginInfo* Info(PluginInfo* info);
TESSEL_EXPORT const char* CS_PluginName(void);
TESSEL_EXPORT const char* CS_ProtocolFormat(void);
TESSEL_EXPORT const char* CS_Description(void);
TESSEL_EXPORT int32_t CS_VersionMjr(void);
TESSEL_EXPORT int32_t CS_VersionMnr(void);
TESSEL_EXPORT IProcessor* GetPlugin(void);
TESSEL_EXPORT bool CS_Prepare(const char* folder);
TESSEL_EXPORT int32_t CS_GetSchema(char* buffer, size_t capacity);
TESSEL_EXPORT int32_t CS_Process(int32_t unused, const char* request, char* buffer,
                                 size_t capacity);
TESSEL_EXPORT int32_t CS_PrepareReport(char* buffer, size_t capacity);
TESSEL_EXPORT int32_t CS_ProcessTraced(int32_t unused, const char* request, char* answer,
                                       size_t answer_capacity, char* trace,
                                       size_t trace_capacity);
TESSEL_EXPORT int32_t CS_TraceLength(void);

#ifdef __cplusplus
}
#endif

#endif /* TESSEL_TESSEL_H_ */
