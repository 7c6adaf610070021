#pragma once
// The HTTP fetch into memory: WinInet, synchronous, on the calling thread,
// cut short through the named stop event.
#include <windows.h>
#include <wininet.h>

#include <string>

#include "xml/XStream.h"

// The events that tie the progress window, the downloader and the main flow
// together. Their names are an interface: other processes of the user see them.
inline constexpr char StopEventName[] = "stopdownload.feeds.xml";
inline constexpr char FinishEventName[] = "stopeddownload.feeds.xml";

// Fetches URL into Stream (emptied first; on return positioned at its end).
// True exactly when the whole body arrived and holds at least one byte; on
// false the stream is empty. Fails on an HTTP status other than 200, on a
// read error or a body cut short, and when the stop event is seen signalled
// after a block. Raises nothing.
bool DownloadToStream(const std::string& URL, TMemoryStream& Stream);

// The status check of an opened URL: HTTP answers pass only with status 200;
// other kinds of handle (FTP, say), and answers whose status cannot be read,
// pass unchecked.
bool IsResponseOK(HINTERNET hUrl);
