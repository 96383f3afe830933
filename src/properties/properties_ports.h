#pragma once
// What the Properties sheet's run uses of the modules above it: the sheet
// and the engine services it calls while pages load and store, each an
// interface with do-nothing defaults, looked up in the modules the run was
// handed.
#include "engine/services/command_services.h"
#include "engine/services/dialog_services.h"
#include "engine/services/document_services.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/view_services.h"
#include "properties/properties_sheet.h"

namespace vel {

class PropertiesPorts {
 public:
  explicit PropertiesPorts(Modules& modules) : modules_(&modules) {}

  CommandServices& Commands() const { return modules_->Service<CommandServices>().Get(); }
  DialogServices& Dialogs() const { return modules_->Service<DialogServices>().Get(); }
  DocumentServices& Document() const { return modules_->Service<DocumentServices>().Get(); }
  LabelServices& Labels() const { return modules_->Service<LabelServices>().Get(); }
  ViewServices& View() const { return modules_->Service<ViewServices>().Get(); }
  PropertiesSheet& Sheet() const { return modules_->Service<PropertiesSheet>().Get(); }

 private:
  Modules* modules_;
};

}  // namespace vel
