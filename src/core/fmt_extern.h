#pragma once
// The formatting library's engine is compiled once, in the shared library
// it ships as: without these declarations every unit that logs or formats
// compiled its own copy of it (the parser, the writers of every argument
// type, the float printing): a tenth of the object code and of the
// optimised build's compiler time. The precompiled headers include this
// right after the logging library's headers. The declarations name the
// library's internals, so they are made for the version they were written
// against (Debian 12's 9.1) and left out for any other, which then only
// compiles more. Under the sanitizers the engine runs uninstrumented; it
// copies the arguments' text with the C library's memcpy and memmove,
// which AddressSanitizer still checks.
#include <fmt/format.h>

#if FMT_VERSION >= 90000 && FMT_VERSION < 100000
FMT_BEGIN_NAMESPACE
namespace detail {
extern template void vformat_to<char>(buffer<char>&, basic_string_view<char>,
                                      basic_format_args<FMT_BUFFER_CONTEXT(type_identity_t<char>)>, locale_ref);
extern template void buffer<char>::append<char>(const char*, const char*);
}  // namespace detail
FMT_END_NAMESPACE
#endif
