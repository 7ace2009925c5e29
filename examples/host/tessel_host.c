/* A small host of the Tessel plug-in that links against the installed library instead of
 * loading it with dlopen: it prepares the plug-in with a table folder, checks what the
 * preparation came to, then answers each request line of standard input with one answer line
 * on standard output.
 *
 *   tessel_host [--allow-damaged-tables] TABLE_FOLDER < requests.jsonl > answers.jsonl
 *
 * Exit status 1, with the plug-in's preparation report on stderr, when the tables did not
 * load, or when they are damaged and --allow-damaged-tables was not given.
 *
 * Built with CMake (find_package(Tessel), see CMakeLists.txt beside this file) or with
 * pkg-config:  cc tessel_host.c $(pkg-config --cflags --libs tessel) -o tessel_host
 */
#define _POSIX_C_SOURCE 200809L

#include <sys/types.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <tessel/tessel.h>

/* Calls an export that follows the plug-in's buffer convention, growing the buffer until the
 * whole text fits: a count at or above the capacity means the text may have been cut. */
typedef int32_t (*TextCall)(const char* request, char* buffer, size_t capacity);

static const char* WholeText(TextCall call, const char* request, char** buffer,
                             size_t* capacity) {
  for (;;) {
    int32_t needed = call(request, *buffer, *capacity);
    if (needed <= 0) return "";
    if ((size_t)needed < *capacity) return *buffer;
    char* larger = realloc(*buffer, (size_t)needed + 1);
    if (!larger) return NULL;
    *buffer = larger;
    *capacity = (size_t)needed + 1;
  }
}

static int32_t Process(const char* request, char* buffer, size_t capacity) {
  return CS_Process(0, request, buffer, capacity);
}

static int32_t Report(const char* unused, char* buffer, size_t capacity) {
  (void)unused;
  return CS_PrepareReport(buffer, capacity);
}

/* Decides from the preparation report whether grouping may go on. The report's members come
 * in a fixed order ("Loaded" first, "Damage" last), so a host without a JSON reader can still
 * tell the three outcomes apart; one with a reader should read "Error", "Methods" and "Damage"
 * and show them to the person. */
static int MayGroup(const char* report, int prepared, int allow_damaged) {
  size_t length = strlen(report);
  const char* undamaged = "\"Damage\":[]}";
  if (strncmp(report, "{\"Loaded\":true", 14) != 0) {
    fprintf(stderr, "tessel_host: the tables did not load: %s\n", report);
    return 0;
  }
  if (length < strlen(undamaged) || strcmp(report + length - strlen(undamaged), undamaged) != 0) {
    fprintf(stderr, "tessel_host: %s: the tables are damaged: %s\n",
            allow_damaged ? "warning" : "error", report);
    if (!allow_damaged) return 0;
  } else if (!prepared) {
    fprintf(stderr, "tessel_host: warning: not every grouping method prepared: %s\n", report);
  }
  return 1;
}

int main(int argc, char** argv) {
  int allow_damaged = argc == 3 && strcmp(argv[1], "--allow-damaged-tables") == 0;
  if (argc != 2 + allow_damaged) {
    fprintf(stderr, "usage: %s [--allow-damaged-tables] TABLE_FOLDER < requests.jsonl\n",
            argv[0]);
    return 2;
  }
  /* The plug-in reads the folder's files by appending their names to it. */
  const char* given = argv[argc - 1];
  size_t length = strlen(given);
  char* folder = malloc(length + 2);
  if (!folder) return 1;
  memcpy(folder, given, length + 1);
  if (length == 0 || folder[length - 1] != '/') strcat(folder, "/");
  int prepared = CS_Prepare(folder);
  free(folder);

  size_t capacity = 64 * 1024; /* CS_Process needs at least 256 */
  char* buffer = malloc(capacity);
  if (!buffer) return 1;
  const char* report = WholeText(Report, NULL, &buffer, &capacity);
  if (!report || !MayGroup(report, prepared, allow_damaged)) {
    free(buffer);
    return 1;
  }

  char* line = NULL;
  size_t line_capacity = 0;
  ssize_t read;
  int status = 0;
  while (status == 0 && (read = getline(&line, &line_capacity, stdin)) != -1) {
    if (read > 0 && line[read - 1] == '\n') line[read - 1] = '\0';
    const char* answer = WholeText(Process, line, &buffer, &capacity);
    if (!answer || printf("%s\n", answer) < 0) status = 1;
  }
  free(line);
  free(buffer);
  if (fflush(stdout) != 0) status = 1;
  return status;
}
