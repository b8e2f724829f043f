# Sources of src/platform
list(APPEND PULSARA_CORE_SOURCES
  src/platform/Cp1252.cpp
  src/platform/Durable.cpp
  src/platform/Error.cpp
  src/platform/LecturaBus.cpp
  src/platform/FileReplacement.cpp
  src/platform/Files.cpp
  src/platform/HttpPost.cpp
  src/platform/IoError.cpp
  src/platform/MailFormat.cpp
  src/platform/RecordFile.cpp
  src/platform/NetworkModule.cpp
  src/platform/SettingsFile.cpp
  src/platform/ShownText.cpp
  src/platform/SmtpClient.cpp
  src/platform/Timing.cpp
)
list(APPEND PULSARA_GUI_SOURCES
  src/platform/MessageBoxes.cpp
  src/platform/HandlerGuard.cpp
  src/platform/TextEdits.cpp
)
# The network library, a module of its own opened at the first send
list(APPEND PULSARA_NETWORK_SOURCES
  src/platform/FormPost.cpp
  src/platform/NetworkModuleEntry.cpp
  src/platform/CertificateProblem.cpp
  src/platform/SmtpConnection.cpp
  src/platform/SmtpTransport.cpp
)
