#pragma once
// The service speaks GBK; the catalogue and the page builders work in UTF-8.
#include <string>
#include <string_view>

// GB18030 is a superset of GBK: every character of the catalogue has a form in it.
std::string Utf8ToGbk(std::string_view utf8);
// Undecodable bytes become "?" so a bad query never stops a page.
std::string GbkToUtf8(std::string_view gbk);
bool IsValidUtf8(std::string_view bytes);

// For a link inside a page: ASCII characters that would end or split the address are
// percent-encoded, everything else (Chinese included) stays as it is, as the service's own
// pages write it. In a query value a blank becomes "+", in a path segment "%20".
std::string EncodeForQuery(std::string_view utf8);
std::string EncodeForPath(std::string_view utf8);

// Lower-cases ASCII letters only.
std::string AsciiLower(std::string_view text);
// "&", "<", ">" and the double quote as entities.
std::string HtmlEscape(std::string_view text);
