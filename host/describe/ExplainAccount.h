#pragma once
// The readable account of one explained request: the answer in one line, then the trace as an
// indented list of what each step of each record decided.

#include <string>

namespace marrowby::host {

// The account of answer, the CS_Explain answer to request. A line per step; trigger lookups list
// every row tried with its gate and entry rules and their conditions. Empty when answer is not a
// JSON object.
std::string explainAccount(const std::string& request, const std::string& answer);

}  // namespace marrowby::host
