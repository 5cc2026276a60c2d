#pragma once

namespace QueuedXEvents
{
// The framework reads its X connection only when data arrives on it. Any request that waits for a reply
// from outside its event handler (a focus query, a sync) makes Xlib read the events that have come in
// meanwhile into its own queue, and there they stay until the next event arrives. A user's next key or
// mouse move brings them along in order; a test that only waits would wait forever. This sends the
// framework's hidden message window an empty event when some are waiting, so that they are handled now.
void handOver();
} // namespace QueuedXEvents
