#pragma once
// The channel commands of lookfar-xml: channels, feed and sort.
#include <exception>
#include <iosfwd>
#include <string>
#include <string_view>

// Each loads FILE and answers on Out; problems go to Err. The result is the
// exit status: 0 done, 1 the file could not be read or loaded (the toolkit's
// message on Err), 2 no parser takes the document or its Parse failed
// ("unsupported format"), or a bad argument.
int RunChannelsCommand(const std::string& File, std::ostream& Out, std::ostream& Err);
int RunFeedCommand(const std::string& File, std::ostream& Out, std::ostream& Err);
int RunSortCommand(const std::string& Column, const std::string& Direction, const std::string& File,
                   std::ostream& Out, std::ostream& Err);

// Whether Command is one of the three, and running it from main's arguments
// (argv[1] is the command).
bool IsNewsCommand(const char* Command);
int RunNewsCommand(int argc, char** argv, std::ostream& Out, std::ostream& Err);

// An error as the tool prints it: the message, then " at byte N" when the
// toolkit knows where in the input it found the fault.
std::string DescribeError(const std::exception& Error);

// A field for one tab-separated line: tab, line breaks and backslash escaped.
std::string EscapeField(std::string_view Text);
