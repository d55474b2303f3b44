#pragma once
// The translation tables compiled into the program (generated source).
#include <cstddef>

namespace i18n::detail {

struct EmbeddedTable {
  const char* name;           // "base.json", ...
  const unsigned char* data;  // UTF-8 JSON text, followed by a zero byte
  std::size_t size;           // bytes, without the zero byte
};

extern const EmbeddedTable EMBEDDED_TABLES[];
extern const std::size_t EMBEDDED_TABLE_COUNT;

}  // namespace i18n::detail
