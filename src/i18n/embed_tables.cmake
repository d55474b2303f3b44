# cmake -DOUT=file.cpp -DFOLDER=assets/i18n -DTABLES="base;interface;..." -P embed_tables.cmake
# Writes a C++ source holding each table's bytes as an array, in the given
# order, so the program needs no file at run time.
string(REPLACE " " ";" TABLES "${TABLES}")
set(body "// Generated from assets/i18n by src/i18n/embed_tables.cmake; do not edit.\n")
string(APPEND body "#include \"i18n/tables.h\"\n\nnamespace i18n::detail {\nnamespace {\n")
set(index 0)
set(entries "")
foreach(t ${TABLES})
  file(READ "${FOLDER}/${t}.json" hex HEX)
  string(LENGTH "${hex}" hex_len)
  math(EXPR size "${hex_len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # One line per 32 bytes keeps the generated file readable by tools.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
  string(APPEND body "const unsigned char table_${index}[] = {\n${bytes}0x00};\n")
  string(APPEND entries "    {\"${t}.json\", table_${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "}  // namespace\n\nconst EmbeddedTable EMBEDDED_TABLES[] = {\n${entries}};\n")
string(APPEND body "const std::size_t EMBEDDED_TABLE_COUNT = ${index};\n\n}  // namespace i18n::detail\n")
file(WRITE "${OUT}" "${body}")
