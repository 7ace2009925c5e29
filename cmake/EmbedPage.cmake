# Writes OUT, a C++ source defining tessel::tools::WorkbenchPage() as the bytes of SRC, so that
# the page is part of the command and nothing is read from disk to serve it.
file(READ "${SRC}" _hex HEX)
string(LENGTH "${_hex}" _hex_length)
math(EXPR _size "${_hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," _bytes "${_hex}")
string(REGEX REPLACE "(('[^']*',){24})" "\\1\n" _bytes "${_bytes}")
file(WRITE "${OUT}.tmp"
  "// Made by cmake/EmbedPage.cmake from ${NAME}; edit that file instead.\n"
  "#include \"serve_page.h\"\n\n"
  "namespace tessel::tools {\n\nnamespace {\nconst char kPage[] = {\n${_bytes}\n'\\0'};\n}  // namespace\n\n"
  "std::string_view WorkbenchPage() { return std::string_view(kPage, ${_size}); }\n\n"
  "}  // namespace tessel::tools\n")
file(RENAME "${OUT}.tmp" "${OUT}")
