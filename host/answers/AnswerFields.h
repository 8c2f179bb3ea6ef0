#pragma once
// Members of a parsed answer of the plug-in, read the way every reader of answers in this tool
// reads them: a missing member or one of another type reads as empty (or false).

#include <string>

#include <rapidjson/document.h>

namespace marrowby::host {

// The text of member name of object; "" when absent or not a text.
std::string memberText(const rapidjson::Value& object, const char* name);
// The "Success" member; false when absent or not a boolean.
bool memberSuccess(const rapidjson::Value& object);
// A text as it is, a list of texts joined with ';' (as a CSV cell holds it); "" otherwise.
std::string valueText(const rapidjson::Value& value);
// The "Errors" array of object, or null.
const rapidjson::Value* memberErrors(const rapidjson::Value& object);

}  // namespace marrowby::host
