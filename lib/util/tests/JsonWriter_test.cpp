#include "JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tarnel;

TEST(JsonWriter, NestsAndWritesNumbersThatReadBackExactly) {
  JsonWriter j;
  j.beginObject().key("split").value("scaffold").key("folds").value(10);
  j.key("targets").beginArray().beginObject().key("rmse").value(0.1 + 0.2).key("r2").value(std::nan("")).end();
  j.beginArray().end().end();
  j.key("name").value("a \"quoted\"\\\n\x01 name").end();
  EXPECT_EQ(j.text(),
            "{\n"
            "  \"split\": \"scaffold\",\n"
            "  \"folds\": 10,\n"
            "  \"targets\": [\n"
            "    {\n"
            "      \"rmse\": 0.30000000000000004,\n"
            "      \"r2\": null\n"
            "    },\n"
            "    []\n"
            "  ],\n"
            "  \"name\": \"a \\\"quoted\\\"\\\\\\n\\u0001 name\"\n"
            "}\n");
}
