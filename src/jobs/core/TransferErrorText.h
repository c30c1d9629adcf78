#pragma once
// The log text of a transfer that broke off: the common causes in the window's language, with the
// HTTP layer's own (English) text in brackets so nothing of it is lost; any other text as it came.
// The HTTP layer reports only its text, so the causes are told apart by the phrases libcurl and
// the layer itself use for them.
#include <string>

std::string TransferErrorText(const std::string& transportError);
