// The exported interface class: its special members live in the library so that its table of
// virtual functions and its type information are exported with it.
#include "tessel/tessel.h"

IProcessor::IProcessor() = default;
IProcessor::IProcessor(const IProcessor&) = default;
IProcessor& IProcessor::operator=(const IProcessor&) { return *this; }
IProcessor::~IProcessor() = default;
