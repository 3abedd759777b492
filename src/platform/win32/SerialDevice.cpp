#include "platform/SerialDevice.h"

#include <windows.h>

#include <algorithm>

namespace platform {

struct SerialDevice::State {
  HANDLE handle = INVALID_HANDLE_VALUE;
  // Completion of this thread's reads and writes: the handle is overlapped
  // so that another thread can wait for its receive event meanwhile.
  HANDLE transferDone = nullptr;
};

namespace {

// Queue sizes asked of the driver: the receive queue holds far more than the
// longest reply; a write is never larger than the transmit queue.
constexpr DWORD kInQueueBytes = 32000;
constexpr DWORD kOutQueueBytes = 1024;
constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
constexpr DWORD kPurgeInput = PURGE_RXABORT | PURGE_RXCLEAR;
// The size of the device control block the driver is told it gets.
constexpr DWORD kDcbLength = 28;
// Flow-control limits as shares of the receive queue.
constexpr WORD kXonLimit = kInQueueBytes / 2;
constexpr WORD kXoffLimit = kInQueueBytes * 3 / 4;
constexpr char kErrorChar = 0x3F;
constexpr char kEofChar = static_cast<char>(0xFD);
constexpr char kEventChar = static_cast<char>(0xFE);

BYTE parityCode(SerialParity parity) {
  switch (parity) {
    case SerialParity::Odd: return ODDPARITY;
    case SerialParity::Even: return EVENPARITY;
    case SerialParity::Mark: return MARKPARITY;
    case SerialParity::Space: return SPACEPARITY;
    case SerialParity::None: break;
  }
  return NOPARITY;
}

BYTE stopBitsCode(SerialStopBits stopBits) {
  switch (stopBits) {
    case SerialStopBits::OneAndHalf: return ONE5STOPBITS;
    case SerialStopBits::Two: return TWOSTOPBITS;
    case SerialStopBits::One: break;
  }
  return ONESTOPBIT;
}

// The block read from the driver with the configuration written over it; the
// flag bits and the reserved word that the configuration does not name keep
// what was read.
DCB controlBlock(DCB block, const SerialConfig& config) {
  block.DCBlength = kDcbLength;
  block.BaudRate = config.baudRate;
  block.fBinary = TRUE;
  block.fParity = config.parityCheck;
  block.fOutxCtsFlow = config.rtsCtsFlow;
  block.fOutxDsrFlow = FALSE;
  block.fDtrControl = config.dtr ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
  block.fDsrSensitivity = FALSE;
  block.fTXContinueOnXoff = TRUE;
  block.fOutX = config.xonXoffOut;
  block.fInX = config.xonXoffIn;
  block.fErrorChar = FALSE;
  block.fNull = FALSE;
  block.fRtsControl = config.rts ? (config.rtsCtsFlow ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE)
                                 : RTS_CONTROL_DISABLE;
  block.fAbortOnError = FALSE;
  block.wReserved = 0;
  block.XonLim = kXonLimit;
  block.XoffLim = kXoffLimit;
  block.ByteSize = config.byteSize;
  block.Parity = parityCode(config.parity);
  block.StopBits = stopBitsCode(config.stopBits);
  block.XonChar = static_cast<char>(config.xonChar);
  block.XoffChar = static_cast<char>(config.xoffChar);
  block.ErrorChar = kErrorChar;
  block.EofChar = kEofChar;
  block.EvtChar = kEventChar;
  return block;
}

std::error_code systemError() { return {static_cast<int>(GetLastError()), std::system_category()}; }

// The step with the system's error, by default the one the last call left.
SerialOpenError failure(SerialOpenStep step, DWORD error = GetLastError()) {
  return {step, std::error_code(static_cast<int>(error), std::system_category())};
}

// Another program holding the port is what makes an exclusive open fail
// with these.
SerialOpenStep stepOfOpenFailure(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? SerialOpenStep::ExclusiveLock
                                                                          : SerialOpenStep::Open;
}

// One read or write, waited for to its end: the read time-outs make a read
// return at once, the write time-outs bound a write. False with the
// system's error when it failed.
template <typename Transfer>
bool transferWhole(HANDLE handle, HANDLE done, DWORD& count, Transfer start) {
  OVERLAPPED overlapped{};
  overlapped.hEvent = done;
  if (!start(&overlapped) && GetLastError() != ERROR_IO_PENDING) return false;
  return GetOverlappedResult(handle, &overlapped, &count, TRUE);
}

std::optional<COMSTAT> status(HANDLE handle) {
  DWORD errors = 0;  // line errors are cleared by the query and not reported
  COMSTAT stat{};
  if (!ClearCommError(handle, &errors, &stat)) return std::nullopt;
  return stat;
}

}  // namespace

SerialDevice::SerialDevice() : state_(std::make_unique<State>()) {
  state_->transferDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

SerialDevice::~SerialDevice() {
  close();
  if (state_->transferDone != nullptr) CloseHandle(state_->transferDone);
}

bool SerialDevice::open(const std::string& path) {
  if (isOpen()) return fail(failure(SerialOpenStep::Open, ERROR_BUSY));
  if (path.empty()) return fail(failure(SerialOpenStep::Open, ERROR_FILE_NOT_FOUND));
  if (state_->transferDone == nullptr) return fail(failure(SerialOpenStep::Open, ERROR_NO_SYSTEM_RESOURCES));
  // Share mode 0: the port is this process's alone. Overlapped, so that the
  // worker can wait for the receive event while this thread reads and
  // writes; each transfer is still waited for to its end.
  const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return fail(failure(stepOfOpenFailure(error), error));
  }
  if (!SetupComm(handle, kInQueueBytes, kOutQueueBytes) || !SetCommMask(handle, EV_RXCHAR)) {
    const SerialOpenError refused = failure(SerialOpenStep::Settings);
    CloseHandle(handle);
    return fail(refused);
  }
  state_->handle = handle;
  inputWait_.watch(reinterpret_cast<intptr_t>(handle));
  lastOpenError_ = {};
  lastIoError_ = {};
  return true;
}

// The handle only: the driver drops the lines as the port closes, and a
// state written back first could pulse them on the way.
void SerialDevice::close() {
  if (!isOpen()) return;
  inputWait_.unwatch();
  CloseHandle(state_->handle);
  state_->handle = INVALID_HANDLE_VALUE;
}

bool SerialDevice::isOpen() const { return state_->handle != INVALID_HANDLE_VALUE; }

bool SerialDevice::configure(const SerialConfig& config) {
  if (!isOpen()) return fail(failure(SerialOpenStep::Settings, ERROR_INVALID_HANDLE));
  DCB current{};
  current.DCBlength = kDcbLength;
  if (!GetCommState(state_->handle, &current)) return fail(failure(SerialOpenStep::Settings));
  // The lines follow the block's control modes; there is no separate call
  // that sets them.
  DCB wanted = controlBlock(current, config);
  if (!SetCommState(state_->handle, &wanted)) return fail(failure(SerialOpenStep::Settings));
  inputWait_.setByteTime(lineByteTime(config));
  return true;
}

bool SerialDevice::setWriteTimeouts(uint32_t perByteMs, uint32_t constantMs) {
  if (!isOpen()) return false;
  // A read interval of MAXDWORD with no total time-out: a read returns at
  // once with whatever has arrived.
  COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, perByteMs, constantMs};
  return SetCommTimeouts(state_->handle, &timeouts);
}

bool SerialDevice::purge() {
  if (!isOpen()) return fail(failure(SerialOpenStep::Settings, ERROR_INVALID_HANDLE));
  if (!PurgeComm(state_->handle, kPurgeAll)) return fail(failure(SerialOpenStep::Settings));
  return true;
}

bool SerialDevice::discardInput() {
  if (!isOpen()) return false;
  return PurgeComm(state_->handle, kPurgeInput) != 0;
}

std::optional<uint32_t> SerialDevice::read(void* buffer, uint32_t maximum) {
  if (!isOpen()) return std::nullopt;
  const std::optional<uint32_t> waiting = inQueue();
  if (!waiting) return std::nullopt;
  // Never more than has arrived, so that the read cannot wait even where a
  // driver ignores the read time-outs.
  DWORD got = 0;
  const DWORD wanted = std::min(maximum, *waiting);
  if (!transferWhole(state_->handle, state_->transferDone, got, [&](OVERLAPPED* overlapped) {
        return ReadFile(state_->handle, buffer, wanted, nullptr, overlapped);
      }))
    return failIo(systemError());
  return got;
}

uint32_t SerialDevice::write(const void* bytes, uint32_t n) {
  if (!isOpen()) return 0;
  DWORD wrote = 0;
  // The write time-outs bound the call; a short count without a failure
  // says it ran out.
  if (!transferWhole(state_->handle, state_->transferDone, wrote, [&](OVERLAPPED* overlapped) {
        return WriteFile(state_->handle, bytes, n, nullptr, overlapped);
      }))
    failIo(systemError());
  else if (wrote < n)
    failIo(std::make_error_code(std::errc::timed_out));
  return wrote;
}

std::optional<uint32_t> SerialDevice::inQueue() const {
  if (!isOpen()) return std::nullopt;
  const std::optional<COMSTAT> stat = status(state_->handle);
  if (!stat) return failIo(systemError());
  return stat->cbInQue;
}

std::optional<uint32_t> SerialDevice::outQueue() const {
  if (!isOpen()) return std::nullopt;
  const std::optional<COMSTAT> stat = status(state_->handle);
  if (!stat) return failIo(systemError());
  return stat->cbOutQue;
}

// A USB serial bridge pulled out, or its driver stopped, fails every call
// on the handle that is still open with one of these; access denied comes
// only after the open, when the device behind the handle has gone.
bool deviceWentAway(const std::error_code& error) {
  if (error.category() != std::system_category()) return false;
  switch (static_cast<DWORD>(error.value())) {
    case ERROR_DEVICE_REMOVED:
    case ERROR_BAD_COMMAND:
    case ERROR_ACCESS_DENIED:
    case ERROR_OPERATION_ABORTED:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_GEN_FAILURE:
    case ERROR_DEVICE_NOT_CONNECTED:
      return true;
    default:
      return false;
  }
}

}  // namespace platform
