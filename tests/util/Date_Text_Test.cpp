/*
 * Checks that date parts become fixed-width UTC text, with year 4 written as 2004 and single
 * digits padded with zeros.
 */
#include "Date_Text.h"

#include <gtest/gtest.h>

namespace date_text_test {

TEST(DateText, UtcDateTimeFromParts) {
    EXPECT_EQ(vosk::Format_Date_Time_Utc(4, 5, 6, 7, 8, 9), "UTC 2004-05-06 07:08:09");
    EXPECT_EQ(vosk::Format_Date_Time_Utc(23, 12, 31, 23, 59, 58), "UTC 2023-12-31 23:59:58");
    EXPECT_EQ(vosk::Format_Date_Time_Utc(0, 1, 1, 0, 0, 0), "UTC 2000-01-01 00:00:00");
}

} // namespace date_text_test
