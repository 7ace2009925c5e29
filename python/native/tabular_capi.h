/* The tabular layer of the tessel command as C functions, for bindings in other languages (the
 * Python package loads libtessel_tabular.so with ctypes). One call groups a whole CSV text
 * through a plug-in function the caller holds (the plug-in's CS_Process), exactly as
 * `tessel group --csv` would group a file of that text, and hands back the text of each table.
 * The library never loads the plug-in and holds no global state; the caller serialises calls
 * into the one plug-in of its process.
 */
#ifndef TESSEL_PYTHON_NATIVE_TABULAR_CAPI_H_
#define TESSEL_PYTHON_NATIVE_TABULAR_CAPI_H_

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t (*TesselProcessFunction)(int32_t unused, const char* request, char* buffer,
                                         size_t capacity);
typedef struct TesselTables TesselTables;

/* The number of tables and the file name of table `index` ("episodes.csv", ...). */
int32_t tessel_tabular_table_count(void);
const char* tessel_tabular_table_name(int32_t index);

/* Groups `csv` (`csv_length` bytes, a header row first) by the options in `options_json`:
 *   {"method":"APC","spell_key":"PROVSPNO","episode_order":"EPIORDER",
 *    "keep":["COL",...],"map":[["COLUMN","Field"],...],"delimiter":",","input":"frame"}
 * with `schema` the plug-in's CS_GetSchema text. Returns the tables, or NULL with a message
 * for a person in `error` (NUL-terminated, cut to `error_capacity`) when the options or the
 * header do not suit the method. Free the result with tessel_tabular_free. */
TesselTables* tessel_tabular_group(const char* schema, const char* options_json,
                                   const char* csv, size_t csv_length,
                                   TesselProcessFunction process, char* error,
                                   size_t error_capacity);

/* The text of table `index`, `*length` bytes (NULL and 0 for a table the method does not
 * write); valid until the tables are freed. */
const char* tessel_tabular_table(const TesselTables* tables, int32_t index, size_t* length);
void tessel_tabular_free(TesselTables* tables);

#ifdef __cplusplus
}
#endif

#endif /* TESSEL_PYTHON_NATIVE_TABULAR_CAPI_H_ */
