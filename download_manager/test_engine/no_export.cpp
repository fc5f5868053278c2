// A library without the engine's export, to prove that loading refuses it.
extern "C" int __stdcall not_the_engine() { return 0; }
