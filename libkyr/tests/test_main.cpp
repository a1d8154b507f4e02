#include "message_sink.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    kyr_test::install_message_sink();
    return RUN_ALL_TESTS();
}
