// Where a tournament's set-up reads it from: a command file, or the head of
// a save that resumes it.
#pragma once

enum SetupSource { fromCommandFile = 0, fromSaveFile = 1 };
