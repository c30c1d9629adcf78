#pragma once
// A stored font record as Qt draws it, and back.
#include <QColor>
#include <QFont>

#include "platform/FontRecord.h"

// Name, size in points, style and fixed pitch; the character set has no Qt counterpart.
QFont ToQFont(const TFontRecord& font);
// 00BBGGRR. System colours (clWindowText, ...) resolve against a white canvas: black text,
// except clWindow, which is white.
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);
// Takes name, size, style and pitch from `qfont`; colour and character set stay as they are.
void ApplyQFont(const QFont& qfont, TFontRecord& font);
