#pragma once
// UTF-8 inside the program; the music service and old Windows files speak GBK (GB18030 is its superset).
#include <string>
#include <string_view>

bool IsValidUtf8(std::string_view bytes);
// Invalid input bytes become U+FFFD one byte at a time, so the result is always valid UTF-8.
std::string Gb18030ToUtf8(std::string_view bytes);
// Every Unicode character exists in GB18030, so this never fails on valid UTF-8.
std::string Utf8ToGb18030(std::string_view utf8);
// A file's text: UTF-8 (a BOM is skipped) when valid, otherwise decoded as GBK.
std::string DecodeFileText(std::string_view bytes);
// A URL as the service wants it: ASCII kept as is except blanks and control characters;
// everything else sent as its GB18030 bytes, percent-encoded. Existing %XX escapes are kept.
std::string EncodeUrlForService(std::string_view utf8Url);
// A value for a query string: its GB18030 bytes, each one outside the unreserved ASCII set
// (letters, digits, "-", ".", "_", "~") percent-encoded, so "#", "&", "+" and "%" arrive as typed.
std::string EncodeQueryValueForService(std::string_view utf8Value);
