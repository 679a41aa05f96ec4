// Kivo in VS Code: `kivo --lsp` serves .ki scripts and .kim modules (diagnostics, quick
// fixes, hover, completion, definitions, rename...), `kivo --dap` debugs them, ▶ runs the
// script in a terminal, and a task checks a folder of copies with kivo --verifier.
'use strict';

const path = require('path');
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

// The interpreter of the setting. In a folder that is not trusted, VS Code gives the
// user's own value only (kivo.interpreterPath is a restricted setting): a folder's
// settings cannot choose the program the editor runs.
function interpreter() {
  return vscode.workspace.getConfiguration('kivo').get('interpreterPath') || 'kivo';
}

function serverOptions() {
  const command = interpreter();
  // Module paths start from the folder kivo runs in, as in a terminal opened on the workspace.
  const folder = vscode.workspace.workspaceFolders && vscode.workspace.workspaceFolders[0];
  return { command, args: ['--lsp'], options: folder ? { cwd: folder.uri.fsPath } : {} };
}

async function start() {
  const options = serverOptions();
  // The id 'kivo' makes the client read kivo.trace.server.
  client = new LanguageClient('kivo', 'Kivo', options, { documentSelector: [{ language: 'kivo' }] });
  try {
    await client.start();
  } catch (error) {
    client = undefined;
    vscode.window.showErrorMessage(
      `Kivo : impossible de lancer « ${options.command} --lsp » (${error.message}). ` +
        'Indiquez l’interpréteur dans le réglage kivo.interpreterPath.');
  }
}

async function restart() {
  if (client) await client.stop();
  await start();
}

// A word for a POSIX shell, between apostrophes.
function shellWord(word) {
  return `'${String(word).replace(/'/g, "'\\''")}'`;
}

// ▶ Exécuter: the script saved, then run in the integrated terminal from its own folder,
// where `kivo script.ki` finds the modules it names.
async function runScript(uri) {
  const editor = vscode.window.activeTextEditor;
  const document = uri ? await vscode.workspace.openTextDocument(uri) : editor && editor.document;
  if (!document || document.languageId !== 'kivo' || !document.fileName.endsWith('.ki')) {
    vscode.window.showWarningMessage('Kivo : ouvrez un script .ki pour l’exécuter.');
    return undefined;
  }
  if (document.isUntitled) {
    vscode.window.showWarningMessage('Kivo : enregistrez le script (nom en .ki) avant de l’exécuter.');
    return undefined;
  }
  if (document.isDirty) await document.save();
  const folder = path.dirname(document.fileName);
  const terminal = vscode.window.createTerminal({ name: `Kivo : ${path.basename(document.fileName)}`, cwd: folder });
  terminal.show();
  terminal.sendText(`${shellWord(interpreter())} ${shellWord(path.basename(document.fileName))}`);
  return terminal;
}

// kivo --dap, with the interpreter of the setting.
const debugAdapters = {
  createDebugAdapterDescriptor() {
    return new vscode.DebugAdapterExecutable(interpreter(), ['--dap']);
  },
};

// F5 without a launch.json: debug the script open in the editor, from its folder.
const debugConfigurations = {
  resolveDebugConfiguration(folder, configuration) {
    if (!configuration.type && !configuration.request) {
      const editor = vscode.window.activeTextEditor;
      if (editor && editor.document.languageId === 'kivo') {
        Object.assign(configuration, {
          type: 'kivo', request: 'launch', name: 'Déboguer le script',
          program: '${file}', cwd: '${fileDirname}', stopOnEntry: true,
        });
      }
    }
    if (!configuration.program) {
      return vscode.window.showInformationMessage('Kivo : aucun script à déboguer (« program »).').then(() => undefined);
    }
    return configuration;
  },
};

// « Vérifier les scripts » : kivo --verifier on every .ki of the folder (a teacher's copies),
// its lines read by the kivo-erreur and kivo-avertissement problem matchers.
const tasks = {
  async provideTasks() {
    const folder = vscode.workspace.workspaceFolders && vscode.workspace.workspaceFolders[0];
    if (!folder) return [];
    return [verifyTask(folder, { type: 'kivo', task: 'verifier' })];
  },
  resolveTask(task) {
    const folder = task.scope && task.scope.uri ? task.scope : vscode.workspace.workspaceFolders && vscode.workspace.workspaceFolders[0];
    return task.definition.task === 'verifier' && folder ? verifyTask(folder, task.definition) : undefined;
  },
};

function verifyTask(folder, definition) {
  // The shell finds the scripts, so that the list is the folder's when the task runs.
  const pattern = definition.fichiers || '*.ki';
  const command = `find . -name ${shellWord(pattern)} -not -path '*/node_modules/*' -exec ${shellWord(interpreter())} --verifier {} +`;
  const task = new vscode.Task(definition, folder, 'Vérifier les scripts', 'kivo',
    new vscode.ShellExecution(command, { cwd: folder.uri.fsPath }), ['$kivo-erreur', '$kivo-avertissement']);
  task.group = vscode.TaskGroup.Test;
  return task;
}

function activate(context) {
  context.subscriptions.push(
    vscode.workspace.onDidChangeConfiguration((event) => {
      if (event.affectsConfiguration('kivo.interpreterPath')) return restart();
      return undefined;
    }),
    vscode.commands.registerCommand('kivo.run', runScript),
    vscode.commands.registerCommand('kivo.restartServer', restart),
    vscode.debug.registerDebugAdapterDescriptorFactory('kivo', debugAdapters),
    vscode.debug.registerDebugConfigurationProvider('kivo', debugConfigurations),
    vscode.tasks.registerTaskProvider('kivo', tasks),
  );
  return start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate, shellWord };
