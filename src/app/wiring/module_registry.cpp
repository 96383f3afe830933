// Every registration of the program, readable top to bottom. A module
// plugs in by adding its install call here; none installs another's. The
// test programs call the same per-library functions (or fakes).
#include "app/wiring/module_registry.h"

#include <QApplication>
#include <cassert>

#include "app/clipboard/edit_commands.h"
#include "app/clipboard/picture_wiring.h"
#include "app/clipboard/view_drop.h"
#include "app/contract/x11_window.h"
#include "app/custom_tools/custom_tools_menu_qt.h"
#include "app/custom_tools/script_view_wiring.h"
#include "app/custom_tools/tool_folder_wiring.h"
#include "app/custom_tools/tool_step_text.h"
#include "app/documents/document_class.h"
#include "app/documents/document_options.h"
#include "app/documents/legacy_reader_wiring.h"
#include "app/documents/view_setup_hook.h"
#include "app/frame/font_dialog.h"
#include "app/frame/main_frame.h"
#include "app/frame/sketch_context_menu.h"
#include "app/frame/toolbars.h"
#include "app/shell/idle_work.h"
#include "app/shell/long_operation_qt.h"
#include "app/shell/modal_dialogs.h"
#include "app/shell/modal_keep_alive.h"
#include "app/shell/open_documents.h"
#include "app/shell/shell_utilities.h"
#include "app/shell/splash_window.h"
#include "app/shell/status_hint.h"
#include "app/shell/ui_services.h"
#include "app/startup/edition.h"
#include "app/wiring/app_command_host.h"
#include "app/wiring/audio_output.h"
#include "app/wiring/button_wiring.h"
#include "app/wiring/calculator_wiring.h"
#include "app/wiring/caption_wiring.h"
#include "app/wiring/census_wiring.h"
#include "app/wiring/command_dialogs_wiring.h"
#include "app/wiring/custom_color_wiring.h"
#include "app/wiring/custom_transform_wiring.h"
#include "app/wiring/graph_menu_wiring.h"
#include "app/wiring/in_place_wiring.h"
#include "app/wiring/info_popup_tool.h"
#include "app/wiring/ink_wiring.h"
#include "app/wiring/keyboard_wiring.h"
#include "app/wiring/label_drag_wiring.h"
#include "app/wiring/motion_wiring.h"
#include "app/wiring/open_documents_wiring.h"
#include "app/wiring/param_stepper_wiring.h"
#include "app/wiring/picture_admission_wiring.h"
#include "app/wiring/preferences_wiring.h"
#include "app/wiring/properties_wiring.h"
#include "app/wiring/table_double_click.h"
#include "app/wiring/web_service_wiring.h"
#include "commands/commands_services.h"
#include "commands/construct/construct_commands.h"
#include "commands/construct/locus_command.h"
#include "commands/construct/measure_batch_commands.h"
#include "commands/construct/picture_commands.h"
#include "commands/display/color_by_value.h"
#include "commands/display/label_command.h"
#include "commands/display/marker_style_commands.h"
#include "commands/display/selection_commands.h"
#include "commands/display/style_commands.h"
#include "commands/edit/split_merge_commands.h"
#include "commands/edit/web_service_command.h"
#include "commands/graph/grid_commands.h"
#include "commands/iterate/iterate_command.h"
#include "commands/number/table_commands.h"
#include "commands/state_program.h"
#include "commands/transform/mark_commands.h"
#include "commands/transform/transform_commands.h"
#include "constructions/axis_labels.h"
#include "constructions/coord_system.h"
#include "constructions/install.h"
#include "constructions/mark_slot_ops.h"
#include "constructions/point.h"
#include "constructions/transformation.h"
#include "custom_tools/script_state.h"
#include "custom_tools/script_tool_view.h"
#include "custom_tools/tool_scripts.h"
#include "custom_tools/tool_stepping.h"
#include "dialogs/base/dialog_object_pick.h"
#include "dialogs/base/dialog_shell.h"
#include "dialogs/base/vel_dialog.h"
#include "dialogs/controls/menu_button.h"
#include "dialogs/dialog_services_impl.h"
#include "dialogs/file/print_preview.h"
#include "dialogs/transform/transform_dialog.h"
#include "document/document_services_impl.h"
#include "document/tool_list_hooks.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/batch.h"
#include "engine/objects/redefine.h"
#include "engine/services/modules.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/workspace.h"
#include "interaction/angle_mark_gesture.h"
#include "interaction/construction_tools.h"
#include "interaction/drag_motion.h"
#include "interaction/drop_tracking.h"
#include "interaction/hit_testing.h"
#include "interaction/marker_tool.h"
#include "interaction/object_pair_construction.h"
#include "interaction/object_pick.h"
#include "interaction/object_references.h"
#include "interaction/plot_endpoint_drag.h"
#include "interaction/pointer_state.h"
#include "interaction/tab_selection.h"
#include "interaction/tracking_target.h"
#include "render/angle_marks.h"
#include "render/axis_drawing.h"
#include "render/class_drawing.h"
#include "render/picture_services.h"
#include "render/render_context.h"
#include "render/render_services.h"
#include "render/table_drawing.h"
#include "text/install.h"
#include "text/table_cell_templates.h"
#include "text/text_editor.h"
#include "text/text_layout.h"
#include "text/text_references.h"
#include "values/install.h"
#include "values/iteration.h"
#include "values/table_iteration_rows.h"
#include "view/cursor_shapes.h"
#include "view/mark_flash.h"
#include "view/sketch_view.h"
#include "view/sketch_view_services.h"
#include "view/view_registry.h"

namespace vel {
namespace {

// A drag step reaches the pre-image of a transformed object through the
// inverse transformation.
bool MapDragThroughTransformation(const Sketch& sketch, GObj* image, const MotionState& in,
                                  MotionState* out) {
  if (image == nullptr || GetTransformation(TransformRowOf(image->row)) == nullptr) return false;
  Transformation::Motion motion{in.dx, in.dy, in.sine, in.cosine, in.factor, in.cx, in.cy};
  if (!Transformation::MapMotionState(sketch, image, &motion, in.mode)) return false;
  *out = in;
  out->dx = motion.dx;
  out->dy = motion.dy;
  out->sine = motion.sine;
  out->cosine = motion.cosine;
  out->factor = motion.ratio;
  out->cx = motion.cx;
  out->cy = motion.cy;
  return true;
}

// The hit test's fallback asks whether a tick label of an axis is under
// the pointer.
bool AxisTickLabelUnder(const Sketch& sketch, GObj* obj, ScreenPoint point) {
  return axis::HitTestTickLabel(sketch, nullptr, obj,
                                PointD{static_cast<double>(point.x), static_cast<double>(point.y)});
}

// Rotate and dilate drags turn about the marked centre.
bool MarkedDragCentre(Sketch& sketch, int32_t mode, PointD* centre) {
  GObj* point = FindOrMarkCenter(
      sketch, mode == kDragRotate ? TransformCommandKind::Rotate : TransformCommandKind::Dilate);
  if (point == nullptr) return false;
  *centre = PointD{AsPoint(point)->x, AsPoint(point)->y};
  return true;
}

// The angle-mark gesture's preview arcs are drawn as angle markers draw theirs.
void PaintAngleArc(DrawContext* dc, const AngleArcRequest& arc) {
  const ColorRef colour = arc.colour;
  DrawArcObject(static_cast<RenderContext*>(dc), QPointF(arc.centre.x, arc.centre.y),
                arc.headDirection, arc.penWidth, arc.opacity, arc.hasColour ? &colour : nullptr,
                arc.flags, arc.radius, arc.start, arc.end);
}

// The Mark Angle command's straights that cross away from their defining
// points: the crossing and a point on each, found or made as one step.
bool FindAngleOfStraights(Sketch& sketch, GObj* a, GObj* b, GObj** first, GObj** vertex,
                          GObj** second) {
  HeapHandle list = 0;
  if (FindOrCreateAngleOfStraights(sketch, a, b, &list, first, vertex, second) == 0) {
    sketch.heap.Free(&list);
    return false;
  }
  CommitCreationList(sketch, &list);
  return true;
}

// Object picking and tracking targets: the pick and the emphasis forget
// objects that leave; text links name their objects and light up through
// the text library; cursors go to the active view at once; dialogs pick
// through the sketch's pick.
GObj* LinkedObject(const Sketch* sketch, const void* link) {
  return ReferenceLinkObject(sketch, static_cast<const TextReferenceLink*>(link));
}
void ShowLinkLook(void* link, int32_t look) {
  SetReferenceLinkLook(static_cast<TextReferenceLink*>(link), look);
}
void ApplyCursorToActiveView(int32_t kind) {
  if (SketchView* view = ActiveSketchView(DisplayedSketch())) {
    view->viewport()->setCursor(CursorForKind(kind));
  }
}
void InstallObjectPickWiring(Modules& modules) {
  InstallObjectPicking(modules);
  modules.Hooks<ObjectReferenceHooks>().Set(&ObjectReferenceHooks::linkObject, &LinkedObject);
  modules.Hooks<ObjectReferenceHooks>().Set(&ObjectReferenceHooks::setLinkLook, &ShowLinkLook);
  modules.Hooks<CursorApplierHook>().Install({&ApplyCursorToActiveView});
  modules.Service<ObjectPickSession>().Install(&SketchObjectPickSession());
}
// What a click of a construction tool will do, in the status bar.
class ConstructionStatusToBar : public ConstructionStatusSink {
 public:
  void ShowConstructionStatus(const std::u16string& text) override {
    text_ = text;
    // The same provider again would not count as a change.
    ClearStatusHintProvider();
    SetStatusProvider(&Provide, this, false);
    active_ = true;
  }
  void ClearConstructionStatus() override {
    if (!active_) return;
    active_ = false;
    ClearStatusProvider(false);
  }

 private:
  static void Provide(void* data, std::u16string* text) {
    *text = static_cast<ConstructionStatusToBar*>(data)->text_;
  }
  std::u16string text_;
  bool active_ = false;
};

ConstructionStatusToBar g_constructionStatus;

// New points of the construction tools snap to the grid the dragged points
// snap to.
class CoordSystemGridSnap : public ConstructionGridSnap {
 public:
  bool NearestGridPoint(const Sketch& sketch, PointD point, PointD* grid) override {
    const GObj* system = SnappingCoordSystem(sketch);
    if (system == nullptr) return false;
    *grid = point;
    coord::SnapToGrid(system, grid);
    return true;
  }
};

CoordSystemGridSnap g_gridSnap;

// Help topics open in the main frame; idle passes run the engine's idle work.
class ProgramDialogShell final : public DialogShell {
 public:
  void OpenHelp(int32_t topic) override {
    if (MainFrame* frame = MainFrame::Instance()) frame->ShowHelpTopic(topic);
  }
  void RunIdleWork() override { vel::RunIdleWork(false); }
};

}  // namespace

void RegisterModules(Modules& modules, Workspace& workspace) {
  // Lower code finds its seams in the modules in force.
  assert(&modules == &modules);
  // The shell's services (code page, message boxes, status hints); the
  // main window follows in RegisterWindowModules.
  InstallUiServices(modules, nullptr);
  // The point, straight and circle classes, then the measurement and
  // calculation classes: values add their readers to the class access and
  // construction hooks the constructions set up.
  InstallConstructions(modules);
  InstallValues(modules);
  // Drawing: output scaling, then the draw slots of the classes above.
  InstallRenderServices(modules);
  // Formatted text: hooks into the drawing layer just installed and builds
  // the value classes' texts.
  InstallTextLibrary(modules);
  InstallClassDrawing(modules);
  // Pictures: the Qt images behind the picture store, hit tests, document
  // records and the picture draw slots (after the class drawing).
  InstallPictureImages(modules);
  // --- captions (ObjectClass::Caption): their slots and rows, text blocks in documents,
  // drawing (a plain draw slot until the box drawing takes texts over), the
  // text tool's click and Merge Text To Point (action MergeTextToPoint). After the class
  // drawing, whose text slots come first; before the commands.
  InstallCaptionWiring(modules);
  // The view's updates and marquee drawing; the workspace's pointer state
  // machine (pointer services, drag frames, cancel on sketch loss).
  InstallSketchViewServices(modules);
  InstallPointerStateMachine(modules, workspace);
  // Motions step on the frame tick after the pointer's drag.
  InstallMotionWiring(modules);
  // The menus' state programs ask whether motions run.
  InstallCensusWiring(modules, workspace);
  // The marker tool's angle-mark gesture, its preview drawn by the render library.
  InstallMarkerTool(modules);
  // Its free ink: drawn by the view, committed as pictures (after the
  // picture images), with the preferences' width and ink; pen packets and
  // whiteboard contacts reach it through the view.
  InstallInkWiring(modules);
  modules.Hooks<AngleOfStraightsFinderHook>().Install({&FindAngleOfStraights});
  // Two rays or segments sharing an endpoint: their points (and marker).
  InstallObjectPairConstruction(modules);
  modules.Hooks<AngleArcPainterHook>().Install({&PaintAngleArc});
  // The construction tools (ids 4..11, 16) on the pointer, after the
  // constructions whose class readers they extend; their scripts come
  // from the custom-tools library.
  InstallConstructionTools(modules);
  modules.Service<ConstructionStatusSink>().Install(&g_constructionStatus);
  InstallToolScripts(modules);
  // Drags through transformed objects and about the marked centre, tick
  // labels of axes dragged along their axis, and dragged or newly placed
  // points snapping to the marked grid.
  HookSlot<DragMotionHooks>& dragHooks = modules.Hooks<DragMotionHooks>();
  dragHooks.Set(&DragMotionHooks::mapMotionState, &MapDragThroughTransformation);
  dragHooks.Set(&DragMotionHooks::findCenter, &MarkedDragCentre);
  dragHooks.Set(&DragMotionHooks::axisTickLabel, &axis::TickLabelDragFrame);
  dragHooks.Set(&DragMotionHooks::snapToGrid, &Point::SnapToGrid);
  modules.Service<ConstructionGridSnap>().Install(&g_gridSnap);
  // The pointer finds tick labels of axes (the axis class answers).
  modules.Hooks<HitTestHooks>().Set(&HitTestHooks::tickLabelHit, &AxisTickLabelUnder);
  // The label drag of the pointer (labels belong to the text library).
  InstallLabelDragWiring(modules);
  // The end handles of plots: found by the hit test, dragged by the pointer.
  InstallPlotEndpointDrag(modules);
  // Parameter stepping: the pointer hands a press on a parameter's value
  // box to its stepper (the class's drag handle); the fading arrows are
  // the flick icons of the render library.
  InstallParamStepperPictures(modules);
  // --- in-place text editing: the text tool types new captions, a double
  // click edits one, a press on a value box edits the value; the view's
  // keys and input-method text reach the open edit. After the captions and
  // the parameter stepping, whose editor services it provides.
  InstallInPlaceWiring(modules);
  // The information tool's popups: its hover, press and links, their menu,
  // their fades on the frame tick, and the program's windows they avoid.
  InstallInfoPopupTool(modules);
  // --- action buttons (ObjectClass::ActionButton): their class and file record, presses
  // with the arrow tool, the timed list on the frame tick, page links
  // around load and save; animate and move buttons run the motions.
  InstallButtonWiring(modules);
  // Older documents: their number tables and buttons.
  InstallLegacyReaderWiring(modules);
  // Sound buttons play on the audio output (a null output without one).
  InstallAudioOutput(modules, LinkedQtAudioEntry());
  // Preferences and the preference file (the engine reads them as it starts).
  InstallPreferenceServices(modules);
  // The string catalogue and command states; the state programs need the
  // command table the library services provide.
  InstallCommandsLibraryServices(modules);
  InstallStateProgram(modules);
  // The dialogs the commands below open (plot, colour, transform, custom
  // transformations, Iterate, the calculator, a new locus's Properties).
  InstallCommandDialogs(modules);
  // The Transform menu (action Transform) with its dialog; the mark slots tell the
  // dialog's state what is marked.
  InstallTransformCommands(modules);
  InstallCustomTransformWiring(modules);
  // --- iteration: the Iterate command of the Transform menu (action Iterate)
  // with its dialog, and the depth steps of selected iterations (72).
  InstallIterateCommands(modules);
  // Tables of iterated values ask the rules how many images they make.
  modules.Service<IterationRowsSource>().Install(IterationRowCounts());
  // The Mark commands (action Mark), and the flash in the view that shows
  // what was just marked.
  InstallMarkCommands(modules);
  InstallMarkFlash(modules);
  // --- script view: custom tools shown in the script view, and stepping
  // through them (the mark-30 listener; after the other mark listeners,
  // since each keeps the slots it does not own).
  InstallScriptToolView(modules);
  InstallToolStepping(modules, workspace);
  // The grid items of the Graph menu (grid forms, trig axes, grid points,
  // snapping to the grid).
  InstallGridCommands(modules);
  // The rest of the Graph menu: defining coordinate systems (which the
  // finder then creates through), showing the grid, plotting points,
  // values and parametric curves with their dialogs.
  InstallGraphMenu(modules);
  // The calculation commands (actions Calculate, PlotFunction and NewParameter) with the calculator
  // dialog, the undoable edit of a parameter's value and the samples of
  // height functions.
  InstallCalculatorMenu(modules);
  // The Locus command (action Locus) of the Construct menu; its item's state
  // is corrected by the stepped check the state programs arm.
  InstallLocusCommand(modules);
  // --- Tables (ObjectClass::Table) ---
  // Cells go to documents as text templates and are drawn by the text
  // library; the Number menu's add and remove entry items (actions AddTableData and
  // RemoveTableData), each through its dialog; a double click on a table adds an entry
  // (with Shift removes one). Tabulate itself is a construction recipe
  // (row Table).
  InstallTableCellTemplates(modules);
  InstallTableCommands(modules);
  InstallTableDoubleClick(modules);
  // --- the clipboard: Cut, Copy, Paste and Clear (actions Cut, Copy, Paste and
  // DeleteSelectionOrText, StateHandler::Paste) on the selection or the in-place text
  // edit; sketch views take dropped pictures (set up with each view),
  // lighting the picture a single image would replace.
  InstallEditCommands(modules);
  modules.Hooks<ViewSetupHooks>().Install({&EnableViewDrops});
  InstallDropTracking(modules);
  // The Properties sheet: its page rows and pages, the Properties command
  // (action ShowProperties), a new locus's Plot page, the popups' "属性…".
  InstallPropertiesWiring(modules);
  // A right press on the sketch: the context menu built from the bar.
  InstallSketchContextMenu(modules);
  // Splitting and merging points (the history kinds of redefinition, then
  // the Edit menu's Split/Merge row: StateHandler::SplitMerge, actions Split and Merge).
  InstallRedefinition();
  InstallSplitMergeCommands(modules);
  // ...and a text merged to a point splits from it through the same row.
  InstallTextFromPointSplit(modules);
  // Colour by value (action ColorByValue) with the colour dialogs of the factory.
  InstallColorByValueCommand(modules);
  // The keyboard on the sketch: characters, arrows, Tab, Enter, pages.
  InstallKeyboardWiring(modules, workspace);
  // The Construct and Measure menus' recipes (action ConstructByRecipe), Connect,
  // Intersect, Point On Object, Hide and the arc interiors.
  InstallConstructCommands(modules);
  // The tick-mark shape commands (StateHandler::MarkerStyle, action SetMarkerStyle).
  InstallMarkerStyleCommands(modules);
  // Crop Picture To Polygon (action CropPicture).
  InstallPictureCommands(modules);
  // Label and Reset Next Label (action Label); its dialog comes through the
  // dialog services below.
  InstallLabelCommand(modules);
  // The commands on the selection, its styles, the objects made one per
  // selected object, and the web-service items.
  InstallSelectionCommands(modules);
  InstallStyleCommands(modules);
  InstallMeasureBatchCommands(modules);
  InstallWebServiceCommand(modules);
  InstallWebServiceWiring(modules);
  // What the commands ask of the shell (toolbox, active document), and
  // the File menu's and the bars' commands, which act on the main window.
  InstallAppCommandHost(modules);
  MainFrame::InstallCommandActions(modules);
  // The dialogs the engine asks for (the missing givens of a custom tool,
  // the label-multiple dialog), and keeping an active dialog out of reach
  // while another runs.
  InstallDialogServicesImpl(modules);
  InstallObjectPickWiring(modules);
  // The toolbox bars redraw when the toolbox asks and follow the current
  // tool; tool commands put their tool on its button.
  InstallToolboxBarRefresh(modules);
  // Custom tools: documents keep the tools they read in their tool lists
  // and write them back from there.
  InstallToolListHooks(modules);
  // Document Options (action DocumentOptions): pages renamed, moved, duplicated and
  // deleted, the document's tools edited, all taken back on Cancel.
  InstallDocumentOptionsCommand(modules);

  // The Text Style command (action SetTextStyle): the font dialog over the
  // style of the edited or selected texts.
  InstallTextStyleDialogCommand(modules);

  // One custom colour table for the colour menus, every colour dialog and
  // the preference file (read by InitEngine, after this).
  InstallCustomColorEnvironment(modules);

  // Show/Hide Text Palette shows or hides the format bar (unless locked).
  InstallTextPaletteCommand(modules);

  // Edit ▸ 参数选项 (action OpenPreferences, with Shift the advanced sheet):
  // the Preferences and Advanced Preferences sheets over the preference record.
  InstallPreferencesCommand(modules);

  // Help buttons of dialogs and of the error box, and the splash's
  // learning pages, open help topics through the main frame; a menu
  // button's open menu keeps the engine's idle work going.
  static ProgramDialogShell dialogShell;
  modules.Service<DialogShell>().Install(&dialogShell);
  // The splash is translucent only where a compositor shows it so.
  modules.Hooks<TranslucentWindowsProbe>().Install(
      {[] { return OnX11Display() && X11CompositorRunning(); }});
  // A page keeps its print preview's choices until its sketch goes.
  InstallPrintPreview(modules);

  // Plot Table Data (action PlotTableData) with its column dialog.
  InstallPlotTableData(modules);

  // --- Text editing: the formatted text editor ---
  // A refused edit (a line break where none can go, an unusable paste)
  // sounds the system's beep. The symbol bar reaches the editor that the
  // in-place editing registers for its sketch (text/active_text_editor.h).
  modules.Hooks<TextEditorBeeperHook>().Install({&QApplication::beep});

  // --- Custom tools: applying them (toolapply) ---
  // The text of new step objects: copied value-text styles and labels laid
  // out again by the text library.
  InstallToolStepText(modules);

  // --- Custom tools: how the user reaches them ---
  // Naming a new tool with the new-tool dialog, the toolbox taking a
  // chosen tool (tool 16), the active document's tool list for New Tool.
  InstallCustomToolsShell(modules, workspace);
  // The tool folder's scan reads documents' tools, reports what it found
  // and leaves the custom tool whose document went (the scan itself runs
  // once the main window is there).
  InstallToolFolderHooks(modules, workspace);
  // The given the toolbox waits for is the script view's chosen row (a
  // record of plain functions: the script state of the workspace in force).
  modules.Hooks<CustomToolGivenHook>().Install({[](int32_t given, bool mayConstruct) {
    ScriptStateOf(CurrentWorkspace()).SelectScriptStep(given, mayConstruct);
  }});
}

void RegisterWindowModules(MainFrame* frame) {
  // The modules RegisterModules filled, in force for the run.
  Modules& modules = ProgramModules();
  // Idle work and the custom-tools menu ask which sketch is active.
  InstallOpenDocumentsHooks(modules);
  InstallPictureAdmission(modules);
  // Status texts go to the frame once its status bar is ready.
  if (frame->StatusBarReady()) InstalledUiServices().SetMainWindow(frame);
  InstallQtLongOperationFeedback(modules, frame);
  new ModalKeepAlive(frame);  // owned by the frame
  InstallIdleWork(modules, frame);
  // --- script view: the custom tools' script in the frame's dock ---
  AttachScriptView(ScriptStateOf(frame->FrameWorkspace()), frame->ScriptView());
  // --- tool folder: its documents' tools for the custom-tools menu; the
  // remembered folder (or the command line's) is scanned in the background.
  InstallToolFolderShell();
}

void UnregisterWindowModules() {
  UninstallToolFolderShell();
  DetachScriptView();
  UninstallIdleWork();
  InstalledUiServices().SetMainWindow(nullptr);
  InstallQtLongOperationFeedback(ProgramModules(), nullptr);
}

}  // namespace vel
