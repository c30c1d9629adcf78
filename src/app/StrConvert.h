#pragma once
// Strict text-to-number conversions for the settings: the whole text must be the number, and a
// failure is an error the user sees ("'%s' is not a valid integer value").
#include <stdexcept>
#include <string>

class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decimal, or hexadecimal after "$" or "0x"; surrounding blanks allowed. Throws EConvertError.
int StrToInt(const std::string& text);
// Digits with an optional "." and exponent, "." as decimal point. Throws EConvertError.
double StrToFloat(const std::string& text);
// The same without throwing: false leaves `out` unchanged.
bool TryStrToInt(const std::string& text, int& out);
bool TryStrToFloat(const std::string& text, double& out);
