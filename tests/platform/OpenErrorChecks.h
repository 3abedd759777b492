#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <system_error>

#include "platform/SerialDevice.h"

inline void expectOpenError(const platform::SerialOpenError& error, platform::SerialOpenStep step,
                            std::errc cause) {
  EXPECT_EQ(error.step, step);
  EXPECT_EQ(error.cause, cause);
}

inline void expectNoOpenError(const platform::SerialOpenError& error) {
  EXPECT_EQ(error.step, platform::SerialOpenStep::None);
  EXPECT_FALSE(error.cause);
}

// What a second opener of a terminal that another opener holds is told.
// TIOCEXCL does not keep root out, so as root the device opens and the
// exclusive lock is what refuses it.
inline void expectHeldElsewhere(const platform::SerialOpenError& error) {
  if (geteuid() == 0)
    expectOpenError(error, platform::SerialOpenStep::ExclusiveLock, std::errc::operation_would_block);
  else
    expectOpenError(error, platform::SerialOpenStep::Open, std::errc::device_or_resource_busy);
}
