#pragma once
// Gives the reader of older documents the text library's number tables
// and the action buttons' creation record.
namespace vel {

void InstallLegacyReaderWiring();

}  // namespace vel
