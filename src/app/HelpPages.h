#pragma once
// The maker's web pages opened from the help menu.
namespace HelpPages {
inline constexpr const char* Faq = "https://vorlo.example.org/help/";
inline constexpr const char* HomePage = "https://vorlo.example.org/download/";
inline constexpr const char* Feedback = "https://vorlo.example.org/feedback/";
}  // namespace HelpPages
