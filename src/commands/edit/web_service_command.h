#pragma once
// The two web-service items: an entered text put into a link that the link opener opens.
namespace vel {

class Modules;

void InstallWebServiceCommand(Modules& modules);

}  // namespace vel
