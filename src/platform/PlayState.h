#pragma once

// Play states of the stream player, with the numbers the program has always used.
enum class PlayState : int {
    Stopped = 0,
    Contacting = 1,
    Buffering = 2,
    Playing = 3,
    Paused = 4,
};
