// Writes the tab-separated summary lines that bench/run turns into its table.
#include "support/Summary.hpp"

#include <cstdio>
#include <iostream>

namespace quorvane::bench {

static const char* verdictText(Verdict verdict) {
  switch (verdict) {
    case Verdict::Met:
      return "met";
    case Verdict::NotMet:
      return "NOT met";
    case Verdict::NotRun:
      return "not run";
  }
  return "not run";
}

// A field must not break the line or the split: failure texts may hold line breaks and tabs.
static std::string oneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  return text;
}

void printSummary(const SummaryRow& row) {
  std::cout << "summary\t" << oneLine(row.measure) << '\t' << oneLine(row.result) << '\t'
            << oneLine(row.floor) << '\t' << oneLine(row.ratio) << '\t' << oneLine(row.goal) << '\t'
            << verdictText(row.verdict) << '\t' << oneLine(row.note) << std::endl;
}

void printNotRun(const std::string& measure, const std::string& goal, const std::string& reason) {
  printSummary({measure, "-", "-", "-", goal, Verdict::NotRun, reason});
}

Verdict verdictOf(bool met) { return met ? Verdict::Met : Verdict::NotMet; }

std::string withUnit(double value, int decimals, const std::string& unit) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f %s", decimals, value, unit.c_str());
  return text;
}

std::string ratioText(double ratio) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2fx", ratio);
  return text;
}

}  // namespace quorvane::bench
