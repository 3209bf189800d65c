// The summary lines that benchmark programs print and bench/run gathers into one table.
#pragma once

#include <string>

namespace quorvane::bench {

enum class Verdict { Met, NotMet, NotRun };

struct SummaryRow {
  std::string measure;
  std::string result;
  std::string floor;
  std::string ratio;
  std::string goal;
  Verdict verdict = Verdict::NotRun;
  // Why a goal could not be measured, or how the setup was chosen.
  std::string note{};
};

// One line, "summary" and the fields separated by tabs, so bench/run needs no parsing beyond a split.
void printSummary(const SummaryRow& row);

// A row for a goal that could not be measured in this run.
void printNotRun(const std::string& measure, const std::string& goal, const std::string& reason);

Verdict verdictOf(bool met);

// Fixed-point text with the unit after a blank, as "1.234 ms".
std::string withUnit(double value, int decimals, const std::string& unit);
// "1.23x".
std::string ratioText(double ratio);

}  // namespace quorvane::bench
