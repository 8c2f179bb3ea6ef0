#include "model/FieldDefinitions.h"

#include <gtest/gtest.h>

#include <string>

namespace marrowby {
namespace {

// "name=value;..." of an item's attributes in a mode, or "none".
std::string attributes(const char* mode, const char* item) {
  const FieldDefinition* definition = fieldDefinition(mode, item);
  if (!definition) return "none";
  std::string text;
  for (const FieldAttribute& a : *definition) text += std::string(a.name) + "=" + std::string(a.value) + ";";
  return text;
}

TEST(FieldDefinitionsTest, AModeListReplacesTheDefaultListWhole) {
  const struct {
    const char* mode;
    const char* item;
    const char* expected;
  } cases[] = {
      {"APC", "Diagnosis", "required=true;requiredLimit=1;uppercase=true;persistOnCopy=true;persistOnCopyLimit=1;"},
      {"NAC", "Diagnosis", "uppercase=true;persistOnCopy=true;persistOnCopyLimit=1;"},
      {"PCC", "Diagnosis", "uppercase=true;"},
      {"EM", "Age", "required=true;"},
      {"NRD", "Age", "required=true;"},
      {"NAC", "Age", "required=true;persistOnCopy=true;default=25;"},
      {"APC", "Id", "required=true;persistOnCopy=true;"},
      {"ACC", "Id", "persistOnCopy=true;"},
      {"APC", "PROCODET", "required=true;default=XXX;persistOnCopy=true;"},
      {"NCC", "PROCODET", "default=XXX;persistOnCopy=true;"},
      {"NCC", "PerWt", "required=true;default=3.000;persistOnCopy=true;"},
      {"NCC", "CCDate", "required=true;default=20200401;incrementOnCopy=1;date=true;"},
      {"APC", "DISDATE", "required=true;default=20200410;persistOnCopy=true;date=true;"},
      {"ACC", "CCL3D", "default=1;"},
      {"NRD", "HIV", "default=UNK;"},
      {"APC", "HRG", "none"},
      {"XYZ", "Age", "required=true;persistOnCopy=true;default=25;"},
      {"APC", "age", "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(attributes(c.mode, c.item), c.expected) << c.mode << " " << c.item;
}

}  // namespace
}  // namespace marrowby
