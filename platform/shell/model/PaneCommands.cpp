#include "platform/shell/model/PaneCommands.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>

#include "platform/shell/core/Applications.h"
#include "platform/shell/core/FileName.h"
#include "platform/shell/core/FileUrl.h"
#include "platform/shell/core/LocationUri.h"
#include "platform/shell/core/VisibleName.h"
#include "platform/shell/fileops/ClipboardFormats.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/fileops/Names.h"
#include "platform/shell/jobs/Jobs.h"
#include "platform/shell/model/FolderModel.h"
#include "platform/shell/model/FolderSizes.h"
#include "platform/shell/model/PaneController.h"
#include "platform/shell/watch/ChangeNotifier.h"

namespace {

// More files than this are opened at once only after asking.
constexpr int kFilesOpenedWithoutAsking = 5;

QString CommandsTr(const char* text) {
  return QCoreApplication::translate("PaneCommands", text);
}

QString NameOfPath(const QByteArray& path) {
  return DecodeFileName(BaseName(path));
}

QString NameOf(const QModelIndex& index) {
  return index.siblingAtColumn(0).data(Qt::DisplayRole).toString();
}

QString ShortUrl(const QByteArray& url) {
  const QString text = QString::fromUtf8(url);
  return text.size() > 80 ? text.left(77) + QStringLiteral("…") : text;
}

// How far a copy or move that was cancelled or failed got: "Move
// cancelled: 207 of 220 items moved." Empty for other operations.
QString HowFarText(const FileOpResult& result) {
  if (result.kind != FileOpKind::Copy && result.kind != FileOpKind::Move) return {};
  const qint64 total = result.itemsTotal;
  const qint64 done = std::min(result.itemsDone, total);
  // Items skipped at a question were the user's choice: nothing to say.
  if (!result.cancelled && (result.errors.isEmpty() || done == total)) return {};
  const bool back = result.origin == FileOpOrigin::Undo;
  const bool move = result.kind == FileOpKind::Move;
  const QString what = back ? CommandsTr("Undo") : move ? CommandsTr("Move") : CommandsTr("Copy");
  const QString verb = back   ? CommandsTr("put back")
                       : move ? CommandsTr("moved")
                              : CommandsTr("copied");
  const QString how = result.cancelled ? CommandsTr("%1 cancelled").arg(what)
                                       : CommandsTr("%1 stopped short").arg(what);
  if (done == 0) return CommandsTr("%1: nothing was %2.").arg(how, verb);
  QString text = total == 1
                     ? CommandsTr("%1: the item was %2.").arg(how, verb)
                     : CommandsTr("%1: %2 of %3 items %4.").arg(how).arg(done).arg(total).arg(verb);
  // The part done is on the history like any operation.
  if (result.origin == FileOpOrigin::User) text += CommandsTr(" Ctrl+Z takes it back.");
  return text;
}

// Tells the panes on the folders an operation is changing which of their
// entries it made, moved or removed, so that they show them as they
// happen rather than after the kernel's report and its quiet time.
void ReportWrites(const QList<QByteArray>& paths) {
  QHash<QByteArray, QList<QByteArray>> byFolder;
  for (const QByteArray& path : paths)
    if (!path.isEmpty()) byFolder[ParentPath(path)].append(BaseName(path));
  if (byFolder.isEmpty()) return;
  const auto notifier = ChangeNotifier();
  for (auto it = byFolder.cbegin(); it != byFolder.cend(); ++it)
    notifier->ReportChanges(it.key(), it.value());
}

// What a cut put on the clipboard, to know it is still there later.
QByteArray ClipboardFingerprint() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return {};
  return data->data(QString::fromLatin1(kGnomeCopiedFilesMime)) + '\0' +
         data->data(QString::fromLatin1(kUriListMime)) + '\0' +
         data->data(QString::fromLatin1(kKdeCutSelectionMime));
}

}  // namespace

PaneCommands::PaneCommands(PaneController* controller, QObject* parent)
    : QObject(parent),
      controller_(controller),
      model_(controller->Model()),
      sizes_(new FolderSizes(controller, this)),
      channel_(MakeChannel(this)) {
  connect(controller_, &PaneController::mountNeeded, this, &PaneCommands::Mount);
  // Hears of every operation from the start: one started elsewhere may
  // change a location shown here that has no change watch.
  Operations();
}

PaneCommands::~PaneCommands() {
  channel_->Close();
}

FileOperations* PaneCommands::Operations() {
  FileOperations* ops = ProgramFileOperations();
  if (operations_ != ops) {
    // Another queue was installed (tests do): what the old one runs is
    // no longer this pane's to report.
    if (operations_) disconnect(operations_, nullptr, this, nullptr);
    operations_ = ops;
    tracked_.clear();
    connect(ops, &FileOperations::finished, this, [this](quint64 id, const FileOpResult& result) {
      RefreshUnwatchedLocation(result);
      OperationFinished(id, result);
    });
    // What the pane's own operations change shows as it happens.
    connect(ops, &FileOperations::progressed, this,
            [this](quint64 id, const FileOpProgress& progress) {
              if (tracked_.contains(id)) ReportWrites(progress.changed);
            });
  }
  return ops;
}

bool PaneCommands::Confirm(const QString& title, const QString& question) {
  return user_ && user_->Confirm(title, question);
}

// ---- what the commands act on

QList<QByteArray> PaneCommands::SelectedFilePaths() const {
  return controller_->SelectedRawPaths();
}

bool PaneCommands::CanMoveSelection() const {
  const QItemSelection selection = controller_->Selection()->selection();
  if (selection.isEmpty() || model_->RawDirectory().isEmpty()) return false;
  for (const QItemSelectionRange& range : selection)
    for (int row = range.top(); row <= range.bottom(); ++row)
      if (!(model_->flags(model_->index(row, 0)) & Qt::ItemIsEditable)) return false;
  return true;
}

bool PaneCommands::ClipboardHasFiles() {
  return DecodeClipboardFiles(QGuiApplication::clipboard()->mimeData()).has_value();
}

// ---- tracking

void PaneCommands::Track(quint64 id, Done done) {
  if (id == 0) return;
  Operations();
  tracked_.insert(id, std::move(done));
}

void PaneCommands::OperationFinished(quint64 id, const FileOpResult& result) {
  const auto it = tracked_.find(id);
  if (it == tracked_.end()) return;
  const Done done = std::move(it.value());
  tracked_.erase(it);
  const QString howFar = HowFarText(result);
  if (!result.refused.isEmpty()) {
    emit message(result.refused, true);
  } else if (!result.errors.isEmpty()) {
    const qsizetype more = result.errors.size() - 1;
    const QString problems =
        more == 0   ? result.errors.first()
        : more == 1 ? CommandsTr("%1 (and 1 more problem)").arg(result.errors.first())
                    : CommandsTr("%1 (and %2 more problems)").arg(result.errors.first()).arg(more);
    emit message(howFar.isEmpty() ? problems : howFar + u' ' + problems, true);
  } else if (!howFar.isEmpty()) {
    emit message(howFar, false);
  }
  if (done) done(result);
}

// ---- clipboard

void PaneCommands::CopyToClipboard(bool cut) {
  const QList<QByteArray> paths = SelectedFilePaths();
  if (paths.isEmpty()) return;
  if (cut && !CanMoveSelection()) {
    emit message(CommandsTr("These items cannot be moved; copy them instead."), true);
    return;
  }
  auto* data = new QMimeData;
  EncodeClipboardFiles({paths, cut}, data);
  QGuiApplication::clipboard()->setMimeData(data);  // the clipboard owns it
}

void PaneCommands::CopyPathToClipboard() {
  const QList<QByteArray> paths = SelectedFilePaths();
  if (paths.isEmpty()) return;
  auto* data = new QMimeData;
  QStringList lines;
  QByteArray uris;
  for (const QByteArray& path : paths) {
    lines << DecodeFileName(path);
    // A name that is not UTF-8 cannot be text; its URL keeps the bytes.
    uris += PathToFileUrl(path) + "\r\n";
  }
  data->setText(lines.join(u'\n'));
  data->setData(QString::fromLatin1(kUriListMime), uris);
  QGuiApplication::clipboard()->setMimeData(data);
}

bool PaneCommands::ShownFolderTakesItems(const char* refusal) {
  const TNamespace& folder = controller_->Folder();
  if (!folder.IsComputer() && !model_->RawDirectory().isEmpty()) return true;
  emit message(CommandsTr(refusal).arg(folder.GetNameInFolder()), true);
  return false;
}

bool PaneCommands::Paste() {
  if (!ShownFolderTakesItems(QT_TRANSLATE_NOOP(
          "PaneCommands", "Nothing can be pasted into %1: open a drive or a folder first.")))
    return false;
  return PasteInto(model_->RawDirectory());
}

bool PaneCommands::PasteLinks() {
  if (!ShownFolderTakesItems(QT_TRANSLATE_NOOP(
          "PaneCommands", "No links can be made in %1: open a drive or a folder first.")))
    return false;
  const std::optional<ClipboardFiles> files =
      DecodeClipboardFiles(QGuiApplication::clipboard()->mimeData());
  if (!files) {
    emit message(CommandsTr("The clipboard holds no files to link to."), false);
    return false;
  }
  emit messageCleared();
  Track(Operations()->Link(files->paths, model_->RawDirectory()));
  return true;
}

bool PaneCommands::PasteInto(const QByteArray& dir) {
  QList<QByteArray> others;
  const std::optional<ClipboardFiles> files =
      DecodeClipboardFiles(QGuiApplication::clipboard()->mimeData(), &others);
  if (!files) {
    emit message(CommandsTr("The clipboard holds no files to paste."), false);
    return false;
  }
  FileOperations* ops = Operations();
  emit messageCleared();
  // What is not a file here (a web address cut beside a file) is said, not
  // dropped without a word.
  if (const qsizetype n = others.size(); n > 0)
    emit message(n == 1 ? CommandsTr("“%1” on the clipboard is not a file on this computer and was "
                                     "left out.")
                              .arg(ShortUrl(others.first()))
                        : CommandsTr("%1 items on the clipboard are not files on this computer "
                                     "and were left out.")
                              .arg(n),
                 false);
  if (!files->cut) {
    Track(ops->Copy(files->paths, dir));
    return true;
  }
  // The cut items are where they were pasted now; pasting them again would
  // find nothing. Emptied only if the clipboard still holds that cut.
  Track(ops->Move(files->paths, dir),
        [fingerprint = ClipboardFingerprint()](const FileOpResult& result) {
          if (!result.moved.isEmpty() && ClipboardFingerprint() == fingerprint)
            QGuiApplication::clipboard()->clear();
        });
  return true;
}

// ---- links, trash, delete, rename, new items

void PaneCommands::CreateLinks() {
  const QList<QByteArray> paths = SelectedFilePaths();
  if (paths.isEmpty() || !CanMoveSelection()) return;
  Track(Operations()->Link(paths, model_->RawDirectory()));
}

void PaneCommands::Trash() {
  if (!controller_->Selection()->hasSelection()) return;
  if (ShowsTrash()) {  // what is in the trash goes for good, after asking
    DeleteFromTrash();
    return;
  }
  if (!CanMoveSelection()) {
    emit message(CommandsTr("These items cannot be moved to the trash."), true);
    return;
  }
  Track(Operations()->Trash(SelectedFilePaths()));
}

bool PaneCommands::CanCompress() const {
  const QList<QByteArray> paths = SelectedFilePaths();
  if (paths.isEmpty() || paths.size() != controller_->SelectedCount()) return false;
  for (const QByteArray& path : paths)
    if (!path.startsWith('/')) return false;
  return !model_->RawDirectory().isEmpty();
}

QByteArray PaneCommands::SuggestedArchiveName(const QByteArray& ending) const {
  const QList<QByteArray> paths = SelectedFilePaths();
  QByteArray base = paths.size() == 1 ? BaseName(paths.first()) : BaseName(model_->RawDirectory());
  if (base.isEmpty() || base == "/") base = "Archive";
  return base + ending;
}

bool PaneCommands::Compress(const QByteArray& name) {
  if (!CanCompress()) return false;
  if (const QString bad = NameProblem(name); !bad.isEmpty()) {
    emit message(bad, true);
    return false;
  }
  if (!IsCompressibleArchiveName(name)) {
    emit message(CommandsTr("An archive's name ends in .zip, .tar, .tar.gz, .tar.bz2 or .tar.xz."),
                 true);
    return false;
  }
  FileOpRequest request;
  request.kind = FileOpKind::Compress;
  request.sources = SelectedFilePaths();
  request.destDir = model_->RawDirectory();
  request.newName = name;
  Track(Operations()->Start(std::move(request)));
  return true;
}

bool PaneCommands::CanExtract() const {
  const QList<QByteArray> paths = SelectedFilePaths();
  if (paths.isEmpty() || paths.size() != controller_->SelectedCount()) return false;
  for (const QByteArray& path : paths)
    if (!path.startsWith('/') || !IsBrowsableArchiveName(BaseName(path))) return false;
  return true;
}

void PaneCommands::Delete() {
  if (!controller_->Selection()->hasSelection()) return;
  if (ShowsTrash()) {
    DeleteFromTrash();
    return;
  }
  if (!CanMoveSelection()) {
    emit message(CommandsTr("These items cannot be deleted."), true);
    return;
  }
  const QList<QByteArray> paths = SelectedFilePaths();
  const QString question =
      paths.size() == 1
          ? CommandsTr("Delete “%1” for good? It cannot be undone.").arg(NameOfPath(paths.first()))
          : CommandsTr("Delete %1 items for good? They cannot be undone.").arg(paths.size());
  if (!Confirm(CommandsTr("Delete"), question)) return;
  Track(Operations()->Delete(paths));
}

bool PaneCommands::Rename(const QModelIndex& index, const QString& newName) {
  if (!index.isValid()) return false;
  const QModelIndex item = index.siblingAtColumn(0);
  const QString oldName = NameOf(item);
  if (newName == oldName) return true;
  const QByteArray raw = EncodeFileName(newName);
  if (const QString problem = NameProblem(raw); !problem.isEmpty()) {
    emit message(CommandsTr("“%1” was not renamed. %2").arg(VisibleName(oldName), problem), true);
    return false;
  }
  // An invisible character the name did not have (pasted, or typed as an
  // escape) would make a name that poses as another: refused.
  if (const QList<char32_t> fresh = NewHiddenCharacters(oldName, newName); !fresh.isEmpty()) {
    emit message(CommandsTr("“%1” was not renamed: a name cannot take an invisible character "
                            "(U+%2).")
                     .arg(VisibleName(oldName))
                     .arg(QString::number(uint(fresh.first()), 16).toUpper(), 4, u'0'),
                 true);
    return false;
  }
  const TNamespace ns = model_->ItemNamespace(item);
  if (!(model_->flags(item) & Qt::ItemIsEditable) || !(ns.IsFileSystem() || ns.IsLocation())) {
    emit message(CommandsTr("“%1” cannot be renamed.").arg(oldName), true);
    return false;
  }
  emit messageCleared();
  // The row takes the new name once the rename is done, as long as the pane
  // still shows that folder; else the notifier brings it.
  const QByteArray dir = model_->RawDirectory();
  Track(Operations()->Rename(ns.RawPath(), raw), [this, dir](const FileOpResult& result) {
    for (const auto& [from, to] : result.moved) {
      if (model_->RawDirectory() != dir) continue;
      if (from.startsWith('/') && ParentPath(from) == dir)
        model_->ShowRenamed(BaseName(from), BaseName(to));
      else if (IsLocationUri(from) && TNamespace::FromUri(from).Parent() == controller_->Folder())
        model_->ShowRenamed(LocationBaseName(from), LocationBaseName(to));
    }
  });
  return true;
}

quint64 PaneCommands::NewItem(const NewItemDetails& item,
                              std::function<void(const FileOpResult&)> done) {
  const QByteArray dir = model_->RawDirectory();
  if (dir.isEmpty()) {
    emit message(CommandsTr("Nothing can be created in “%1”: it is not a folder on disk.")
                     .arg(controller_->Folder().GetNameInFolder()),
                 true);
    return 0;
  }
  const quint64 id = Operations()->NewItem(dir, item);
  Track(id, std::move(done));
  return id;
}

// ---- history

void PaneCommands::ShowHistoryStep(quint64 id, const QString& text) {
  // Said at once, so that the key never acts without a word; a failure of
  // the step replaces it when it comes. Names given back (or again) show in
  // their rows at once, which keep their place in the selection.
  emit message(text, false);
  Track(id, [this, dir = model_->RawDirectory(),
             selected = SelectedNames()](const FileOpResult& result) {
    if (result.kind == FileOpKind::Move || result.kind == FileOpKind::BatchRename)
      ShowRenamedRows(result, dir, selected);
  });
}

void PaneCommands::Undo() {
  FileOperations* ops = Operations();
  const bool had = ops->UndoHistory().CanUndo();
  FileOperations::HistoryStep step = ops->Undo();
  // Past a delete: what the next Ctrl+Z would do is said, never done unasked.
  if (had && step.id == 0 && ops->UndoHistory().CanUndo())
    step.text += CommandsTr(" Ctrl+Z again: %1.").arg(ops->UndoHistory().UndoText());
  ShowHistoryStep(step.id, step.text);
}

void PaneCommands::Redo() {
  const FileOperations::HistoryStep step = Operations()->Redo();
  ShowHistoryStep(step.id, step.text);
}

bool PaneCommands::CanUndo() const {
  return ProgramFileOperations()->UndoHistory().CanUndo();
}

bool PaneCommands::CanRedo() const {
  return ProgramFileOperations()->UndoHistory().CanRedo();
}

QString PaneCommands::UndoText() const {
  return ProgramFileOperations()->UndoHistory().UndoText();
}

QString PaneCommands::RedoText() const {
  return ProgramFileOperations()->UndoHistory().RedoText();
}

// ---- drops

PaneCommands::DragOffer PaneCommands::ReadDragOffer(const QMimeData* data) {
  DragOffer offer;
  const QString uriList = QString::fromLatin1(kUriListMime);
  if (data && data->hasFormat(uriList)) offer.files = FilesOfUriList(data->data(uriList));
  if (offer.files.paths.isEmpty()) return offer;
  offer.mountPoints = ReadMountPoints();
  // Taken once, when the drag enters: the pointer's every move asks again.
  offer.sourceMounts = MountPointsOfSources(offer.files.paths, offer.mountPoints);
  offer.paths = QSet<QByteArray>(offer.files.paths.begin(), offer.files.paths.end());
  return offer;
}

Qt::DropAction PaneCommands::DropActionFor(const DragOffer& offer, const QByteArray& destDir,
                                           Qt::KeyboardModifiers keys, Qt::DropActions possible) {
  if (offer.files.paths.isEmpty() || destDir.isEmpty()) return Qt::IgnoreAction;
  const QByteArray dest = MountPointOf(destDir, offer.mountPoints);
  const bool same = std::all_of(offer.sourceMounts.begin(), offer.sourceMounts.end(),
                                [&](const QByteArray& point) { return point == dest; });
  return ChooseDropAction(keys, possible, same);
}

namespace {

// Past this many files a drop is planned on a worker: the drag source and
// the window get their answer at once.
constexpr qsizetype kDropPlannedAside = 20000;

// What the drag source hears: the move is ours to make, never its to finish.
Qt::DropAction AnswerFor(FileOpKind kind) {
  return kind == FileOpKind::Link ? Qt::LinkAction : Qt::CopyAction;
}

}  // namespace

Qt::DropAction PaneCommands::Drop(const DroppedFiles& files, const QByteArray& destDir,
                                  Qt::DropAction action) {
  if (files.paths.isEmpty()) {
    if (!files.others.isEmpty())
      emit message(
          CommandsTr("Only files can be dropped here: “%1” is not a file on this computer.")
              .arg(ShortUrl(files.others.first())),
          true);
    return Qt::IgnoreAction;
  }
  const qsizetype leftOut = files.others.size();
  const QByteArray firstLeftOut = files.others.value(0);
  if (files.paths.size() > kDropPlannedAside) {
    if (action != Qt::CopyAction && action != Qt::MoveAction && action != Qt::LinkAction &&
        action != Qt::TargetMoveAction)
      return Qt::IgnoreAction;
    // Planned off the GUI thread; a refused or empty plan is said when it
    // comes. The source is answered at once with what the drop would be.
    if (!channel_) channel_ = MakeChannel(this);
    StartWorker([paths = files.paths, destDir, action, leftOut, firstLeftOut, channel = channel_] {
      channel->PostTo(&PaneCommands::StartDrop, PlanDrop(paths, destDir, action), destDir, leftOut,
                      firstLeftOut);
    });
    return AnswerFor(action == Qt::LinkAction ? FileOpKind::Link : FileOpKind::Move);
  }
  const DropPlan plan = PlanDrop(files.paths, destDir, action);
  StartDrop(plan, destDir, leftOut, firstLeftOut);
  return plan.outcome == DropPlan::Run ? AnswerFor(plan.kind) : Qt::IgnoreAction;
}

void PaneCommands::StartDrop(DropPlan plan, QByteArray destDir, qsizetype leftOut,
                             QByteArray firstLeftOut) {
  if (plan.outcome == DropPlan::Refused) {
    emit message(plan.message, true);
    return;
  }
  if (plan.outcome == DropPlan::Nothing) return;  // dropped where it came from
  FileOperations* ops = Operations();
  switch (plan.kind) {
    case FileOpKind::Move:
      Track(ops->Move(plan.sources, destDir));
      break;
    case FileOpKind::Link:
      Track(ops->Link(plan.sources, destDir));
      break;
    default:
      Track(ops->Copy(plan.sources, destDir));
      break;
  }
  if (leftOut > 0) {
    emit message(leftOut == 1
                     ? CommandsTr("“%1” is not a file on this computer and was left out.")
                           .arg(ShortUrl(firstLeftOut))
                     : CommandsTr("%1 dropped items are not files on this computer and were "
                                  "left out.")
                           .arg(leftOut),
                 false);
  }
}

// ---- opening

void PaneCommands::Launch(const QString& applicationId, const QString& mimeType,
                          const QString& typeName, const QList<QByteArray>& paths,
                          std::function<QString(const QString& why)> failed) {
  const auto report = [this, failed = std::move(failed)](const QString& why) {
    if (why.isEmpty())
      emit messageCleared();
    else
      emit message(failed(why), true);
  };
  if (OnLaunchApplication) {
    report(OnLaunchApplication(applicationId, paths));
  } else if (applicationId.isEmpty()) {
    LaunchDefaultApplicationAsync(paths.value(0), mimeType, typeName, this, report);
  } else {
    LaunchApplicationAsync(applicationId, paths, this, report);
  }
}

void PaneCommands::Open(const QModelIndex& index) {
  if (!index.isValid()) return;
  const QModelIndex item = index.siblingAtColumn(0);
  const TNamespace ns = model_->ItemNamespace(item);
  if (item.data(FolderModel::IsFolderRole).toBool()) {
    // A network place or a drive of a location leads to another location.
    const QByteArray target = item.data(FolderModel::TargetUriRole).toByteArray();
    if (ns.IsLocation() && !target.isEmpty() && !ShowsTrash()) {
      const TNamespace there = TNamespace::FromPathOrUri(
          target.startsWith("file:") ? FileUrlToPath(target).value_or(QByteArray()) : target);
      if (there.IsValid()) {
        controller_->BrowseTo(there);
        return;
      }
    }
    controller_->BrowseTo(ns);
    return;
  }
  // An archive opens as a folder (GVfs's archive backend lists it).
  if (ns.IsFileSystem() && IsBrowsableArchiveName(BaseName(ns.RawPath()))) {
    controller_->BrowseTo(TNamespace::FromUri(ArchiveUriForPath(ns.RawPath())));
    return;
  }
  const QString name = NameOf(item);
  const auto failed = [name](const QString& why) {
    return CommandsTr("“%1” could not be opened. %2").arg(name, why);
  };
  if (!ns.IsFileSystem()) {
    emit message(failed(CommandsTr("It is not a file.")), true);
    return;
  }
  // The default application by the type the pane shows; started without a
  // shell, and a failure to start is reported, not swallowed.
  Launch({}, item.data(FolderModel::MimeTypeRole).toString(), TypeNameOf(item), {ns.RawPath()},
         failed);
}

void PaneCommands::OpenSelection() {
  const QItemSelectionModel* selection = controller_->Selection();
  const QModelIndex current = selection->currentIndex();
  if (current.isValid() && current.siblingAtColumn(0).data(FolderModel::IsFolderRole).toBool()) {
    Open(current);
    return;
  }
  QModelIndexList files;
  for (const QModelIndex& i : selection->selectedRows(0))
    if (!i.data(FolderModel::IsFolderRole).toBool()) files.append(i);
  if (files.isEmpty() && current.isValid()) files.append(current.siblingAtColumn(0));
  // Ctrl+A and Enter would start an application for every file of the
  // folder: more than a handful are opened only when the user says so.
  if (files.size() > kFilesOpenedWithoutAsking &&
      !Confirm(CommandsTr("Open"), CommandsTr("Open %1 items?").arg(files.size())))
    return;
  // Persistent: opening one may change the folder's rows.
  QList<QPersistentModelIndex> open;
  for (const QModelIndex& i : files) open.append(QPersistentModelIndex(i));
  for (const QPersistentModelIndex& i : open)
    if (i.isValid()) Open(i);
}

// The files of the selection, not its folders: an application is chosen for a
// file's type.
QList<QByteArray> PaneCommands::SelectedFilesNotFolders() const {
  QList<QByteArray> paths;
  for (const QModelIndex& i : controller_->Selection()->selectedRows(0)) {
    const TNamespace ns = model_->ItemNamespace(i);
    if (ns.IsFileSystem() && !i.data(FolderModel::IsFolderRole).toBool())
      paths.append(ns.RawPath());
  }
  return paths;
}

void PaneCommands::OpenSelectionWith(const QString& applicationId) {
  const QList<QByteArray> paths = SelectedFilesNotFolders();
  if (paths.isEmpty()) return;
  const QString first = NameOfPath(paths.first());
  const qsizetype n = paths.size();
  Launch(applicationId, {}, {}, paths, [first, n](const QString& why) {
    return n == 1 ? CommandsTr("“%1” could not be opened. %2").arg(first, why)
                  : CommandsTr("%1 items could not be opened. %2").arg(n).arg(why);
  });
}

// ---- many items at once

quint64 PaneCommands::BatchRename(const QList<std::pair<QByteArray, QByteArray>>& pathAndNewName) {
  if (pathAndNewName.isEmpty()) return 0;
  emit messageCleared();
  const QByteArray dir = model_->RawDirectory();
  const quint64 id = Operations()->BatchRename(pathAndNewName);
  Track(id, [this, dir, asked = pathAndNewName.size(),
             selected = SelectedNames()](const FileOpResult& result) {
    ShowRenamedRows(result, dir, selected);
    if (!result.refused.isEmpty() || (result.errors.isEmpty() && !result.cancelled)) return;
    const QString done =
        CommandsTr("%1 of %2 items were renamed.").arg(result.moved.size()).arg(asked);
    emit message(result.errors.isEmpty() ? done : done + u' ' + result.errors.first(), true);
  });
  return id;
}

QSet<QByteArray> PaneCommands::SelectedNames() const {
  // What a rename finds selected again; a selection of a big folder is not
  // copied for that.
  constexpr qsizetype kMostKept = 10000;
  QSet<QByteArray> names;
  const QItemSelection selection = controller_->Selection()->selection();
  qsizetype rows = 0;
  for (const QItemSelectionRange& range : selection) rows += range.height();
  if (rows > kMostKept) return names;
  for (const QItemSelectionRange& range : selection)
    for (int row = range.top(); row <= range.bottom(); ++row)
      names.insert(model_->ItemRawName(model_->index(row, 0, range.parent())));
  return names;
}

void PaneCommands::ShowRenamedRows(const FileOpResult& result, const QByteArray& dir,
                                   const QSet<QByteArray>& selected) {
  if (model_->RawDirectory() != dir) return;
  // In the order they were renamed, a row takes a name no other row has.
  // Items that traded names keep their rows (the names are the same); the
  // notifier brings what else changed about them.
  QItemSelection reselect;
  for (const auto& [from, to] : result.moved) {
    if (ParentPath(from) != dir || ParentPath(to) != dir) continue;
    const QByteArray oldName = BaseName(from), newName = BaseName(to);
    const QModelIndex row = model_->IndexOfName(newName);
    if (!row.isValid())
      model_->ShowRenamed(oldName, newName);
    else if (selected.contains(oldName) && !model_->IndexOfName(oldName).isValid())
      // The change watch was first: it dropped the old row and listed the
      // new name in a row of its own, which is not selected.
      reselect.select(row, row);
  }
  if (!reselect.isEmpty())
    controller_->Selection()->select(reselect,
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void PaneCommands::CalculateSizes() {
  if (model_->RawDirectory().isEmpty()) {
    emit message(CommandsTr("Sizes are measured in folders on disk: open one first."), false);
    return;
  }
  // The selected folders; none selected: every folder shown.
  const auto folderName = [this](const QModelIndex& i) {
    if (!i.data(FolderModel::IsFolderRole).toBool()) return QByteArray();
    if (!model_->ItemNamespace(i).IsFileSystem()) return QByteArray();  // Home, Computer
    return model_->ItemRawName(i);
  };
  QList<QByteArray> names;
  for (const QModelIndex& i : controller_->Selection()->selectedRows(0))
    if (const QByteArray name = folderName(i); !name.isEmpty()) names.append(name);
  if (names.isEmpty())
    for (int row = 0; row < model_->rowCount(); ++row)
      if (const QByteArray name = folderName(model_->index(row, 0)); !name.isEmpty())
        names.append(name);
  if (names.isEmpty()) {
    emit message(CommandsTr("There are no folders here to measure."), false);
    return;
  }
  emit messageCleared();
  sizes_->Calculate(names);
}

void PaneCommands::OpenTerminal(const QByteArray& rawDir) {
  const QByteArray dir = rawDir.isEmpty() ? model_->RawDirectory() : rawDir;
  if (dir.isEmpty()) {
    emit message(CommandsTr("A terminal opens in a folder on disk: open one first."), true);
    return;
  }
  // Entering the folder may hang on a dead mount; the desktop's settings
  // are read from disk too.
  StartWorker([channel = channel_, dir, variable = qEnvironmentVariable("TERMINAL")] {
    const TerminalStart start = StartTerminal(dir, TerminalCandidates(variable, DesktopTerminal()));
    channel->PostTo(&PaneCommands::TerminalStarted, dir, start);
  });
}

void PaneCommands::TerminalStarted(QByteArray rawDir, TerminalStart start) {
  switch (start.outcome) {
    case TerminalStart::Started:
      return;
    case TerminalStart::NoneFound:
      emit message(CommandsTr("No terminal program is installed. Install one (it becomes "
                              "x-terminal-emulator), or name yours in the TERMINAL variable."),
                   true);
      return;
    case TerminalStart::FolderFailed:
      emit message(CommandsTr("The terminal cannot open in “%1”: %2")
                       .arg(NameOfPath(rawDir), ErrorText(-start.error)),
                   true);
      return;
    case TerminalStart::ProgramFailed:
      emit message(CommandsTr("The terminal “%1” could not be started: %2")
                       .arg(start.program, ErrorText(-start.error)),
                   true);
      return;
  }
}

QString PaneCommands::TypeNameOf(const QModelIndex& index) const {
  const int typeColumn = int(model_->ColumnCaptions().indexOf(QStringLiteral("Type")));
  return typeColumn < 0 ? QString() : index.siblingAtColumn(typeColumn).data().toString();
}

void PaneCommands::OpenSelectionWithChosen(const QString& applicationId, const QString& command,
                                           const QString& mimeType, bool asDefault) {
  const QList<QByteArray> paths = SelectedFilesNotFolders();
  if (paths.isEmpty()) return;
  if (!channel_) channel_ = MakeChannel(this);
  const QString first = NameOfPath(paths.first());
  StartWorker([applicationId, command, mimeType, asDefault, paths, first, channel = channel_] {
    QString why;
    QString id = applicationId;
    if (id.isEmpty())
      id = ApplicationFromCommand(command, mimeType, asDefault, &why);
    else
      why = RememberApplicationForType(id, mimeType, asDefault);
    // Remembering is a courtesy: the files open all the same.
    if (!id.isEmpty()) why = LaunchApplication(id, paths);
    const qsizetype n = paths.size();
    QString text;
    if (!why.isEmpty())
      text = n == 1 ? CommandsTr("“%1” could not be opened. %2").arg(first, why)
                    : CommandsTr("%1 items could not be opened. %2").arg(n).arg(why);
    channel->PostTo(&PaneCommands::ShowLaunchResult, text);
  });
}

void PaneCommands::ShowLaunchResult(QString text) {
  if (text.isEmpty())
    emit messageCleared();
  else
    emit message(text, true);
}
