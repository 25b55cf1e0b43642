#pragma once

namespace vimble {

class AppModel;

// What a snapshot run does instead of the normal start: present the menu panel or the welcome
// live, export one screen filled with sample data as a PNG and quit, or nothing at all. Main
// thread only.
namespace SnapshotWindow {

// Marks the model and its session as a snapshot run, then acts on the "--snapshot-" options.
// Returns once the screen is presented, the export is done and its quit asked for, or the
// preferences export is scheduled.
void runSnapshotMode(AppModel& model);

} // namespace SnapshotWindow
} // namespace vimble
