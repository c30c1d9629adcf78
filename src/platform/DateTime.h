#pragma once
// Delphi-style date-time: days since 1899-12-30, the fraction being the time of day (local time).
#include <string>

using TDateTime = double;

TDateTime Now();
TDateTime DateOf(TDateTime t);           // midnight of that day
std::string FormatLogTime(TDateTime t);  // "yyyy-mm-dd hh:nn:ss"
// The settings form: short date, a blank and long time; the time omitted at exactly midnight.
std::string DateTimeToText(TDateTime t);
bool TextToDateTime(const std::string& text, TDateTime& out);  // false when unreadable
