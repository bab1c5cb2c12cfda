// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/Update.h"

#include <gtest/gtest.h>

using namespace valkoran;

// Which packages an ESC takes, judged answer by answer as the update does.
TEST(Compatibility, ModelCodeFileAndChecksum)
{
    struct Case {
        uint8_t code;
        const char* file;
        const char* checksumB;
        int productId;
        bool internal;
        bool accepted;
        const char* text; // after every answer was refused
    } cases[] = {
        {0xD7, "s-drift V30.spg", "1234", 0xD7, false, true, ""},
        {0xD7, "r-mod1 V30.spg", "1234", 0xD7, false, true, ""},
        {0xD7, "p-Pro V30.spg", "1234", 0xD7, false, false, "Valkoran R only can update R firmware"},
        {0xD8, "r-mod1 V30.spg", "1234", 0xD8, false, true, ""},
        {0xD8, "p-Pro V30.spg", "1234", 0xD8, false, false, "Valkoran R only can update R firmware"},
        {0xD8, "s-drift V30.spg", "1234", 0xD8, false, false, "Valkoran R only can update R firmware"},
        {0xDA, "p-Pro V30.spg", "1234", 0xDA, false, true, ""},
        {0xDA, "s-drift V30.spg", "1234", 0xDA, false, false, "Valkoran Pro only can update Pro firmware"},
        {0xD9, "s-scr V30.spg", "ccc1", 0xD9, false, false, "Update firmware is not allow at Stock Club Race ESC"},
        {0xD9, "s-scr V30.spg", "cc4d", 0xD9, false, true, ""},
        {0xD9, "s-scr V30.spg", "1234", 0xD9, false, false, "Update Fail"},
        {0x42, "p-Pro V30.spg", "1234", 0xDA, false, false, "Update Fail"},
        {0x1A, "anything.spg", "1234", 0, true, true, ""},
        {0x42, "anything.spg", "cc4d", 0, true, true, ""},
        {0x42, "p-Pro V30.spg", "1234", 0xDA, true, false, "Update Fail"},
    };
    for (const auto& c : cases) {
        std::string rejection;
        const bool accepted = ModelAccepts(c.code, c.file, c.checksumB, c.productId, c.internal, rejection);
        EXPECT_EQ(accepted, c.accepted) << std::hex << int(c.code) << " " << c.file;
        if (!accepted) {
            EXPECT_EQ(RejectionText(rejection), c.text) << std::hex << int(c.code) << " " << c.file;
        }
    }
}

TEST(Compatibility, ModelCodeFromTheFileName)
{
    struct Case {
        const char* file;
        uint8_t code;
    } cases[] = {{"s-drift V28.spg", 0xD7}, {"s-scr V28.spg", 0xD9}, {"r-rock V30.spg", 0xD8},
                 {"p-EV8 V30.spg", 0xDA},   {"(drift)V28.spg", 0},   {"mod1 V30.spg", 0}};
    for (const auto& c : cases) EXPECT_EQ(ModelCodeFromFileName(c.file), c.code) << c.file;
}
