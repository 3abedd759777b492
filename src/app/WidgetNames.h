#pragma once

// The object names of the windows' widgets: the windows name their widgets
// with them, and the demo walker and the tests find the widgets by them.
namespace widget_names {

// The caution window.
inline constexpr const char* kCautionWindow = "cautionWindow";
inline constexpr const char* kCautionText = "cautionText";
inline constexpr const char* kReleaseLabel = "releaseLabel";
inline constexpr const char* kAgreeButton = "agreeButton";
inline constexpr const char* kDeclineButton = "declineButton";

// The main window.
inline constexpr const char* kMainWindow = "mainWindow";
inline constexpr const char* kFramePanel = "framePanel";
inline constexpr const char* kContentPanel = "contentPanel";
inline constexpr const char* kMessageText = "messageText";
inline constexpr const char* kProgressBar = "progressBar";
inline constexpr const char* kAcceptButton = "acceptButton";
inline constexpr const char* kRejectButton = "rejectButton";

}  // namespace widget_names
