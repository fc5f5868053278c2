// A library in the engine's place that lacks the engine's factory.
extern "C" int __stdcall NotTheFactory(int x) { return x; }
