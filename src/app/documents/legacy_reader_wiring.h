#pragma once
// Gives the reader of older documents the text library's number tables
// and the action buttons' creation record.
namespace vel {

class Modules;

void InstallLegacyReaderWiring(Modules& modules);

}  // namespace vel
