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

void printSummary(const SummaryRow& row) {
  std::cout << "summary\t" << row.measure << '\t' << row.result << '\t' << row.floor << '\t' << row.ratio
            << '\t' << row.goal << '\t' << verdictText(row.verdict) << '\t' << row.note << std::endl;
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
