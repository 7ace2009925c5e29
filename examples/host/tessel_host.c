/* A small host of the Tessel plug-in that links against the installed library instead of
 * loading it with dlopen: it prepares the plug-in with a table folder, then answers each
 * request line of standard input with one answer line on standard output.
 *
 *   tessel_host TABLE_FOLDER < requests.jsonl > answers.jsonl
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

/* Asks the plug-in for the answer to one request, growing the buffer until the whole answer
 * fits: a count at or above the capacity means the text may have been cut. */
static const char* Answer(const char* request, char** buffer, size_t* capacity) {
  for (;;) {
    int32_t needed = CS_Process(0, request, *buffer, *capacity);
    if (needed <= 0) return "";
    if ((size_t)needed < *capacity) return *buffer;
    char* larger = realloc(*buffer, (size_t)needed + 1);
    if (!larger) return NULL;
    *buffer = larger;
    *capacity = (size_t)needed + 1;
  }
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s TABLE_FOLDER < requests.jsonl\n", argv[0]);
    return 2;
  }
  /* The plug-in reads the folder's files by appending their names to it. */
  size_t length = strlen(argv[1]);
  char* folder = malloc(length + 2);
  if (!folder) return 1;
  memcpy(folder, argv[1], length + 1);
  if (length == 0 || folder[length - 1] != '/') strcat(folder, "/");
  if (!CS_Prepare(folder)) {
    fprintf(stderr, "%s: warning: not every grouping method prepared with %s\n", argv[0],
            folder);
  }
  free(folder);

  size_t capacity = 64 * 1024; /* the plug-in needs at least 256 */
  char* buffer = malloc(capacity);
  char* line = NULL;
  size_t line_capacity = 0;
  ssize_t read;
  int status = buffer ? 0 : 1;
  while (status == 0 && (read = getline(&line, &line_capacity, stdin)) != -1) {
    if (read > 0 && line[read - 1] == '\n') line[read - 1] = '\0';
    const char* answer = Answer(line, &buffer, &capacity);
    if (!answer || printf("%s\n", answer) < 0) status = 1;
  }
  free(line);
  free(buffer);
  if (fflush(stdout) != 0) status = 1;
  return status;
}
