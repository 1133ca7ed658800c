#pragma once

// Large buffers (a whole scene's text, a file read, a frame grabbed) go back to the system when they
// are freed, instead of staying in the process for the next one: a live preview that rewrites and
// rereads a large scene on every step keeps the same footprint step after step. Call once at start.
void returnLargeBuffersToSystem();
