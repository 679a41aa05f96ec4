// Starts `kivo --lsp` for .ki scripts and .kim modules: diagnostics, hover, completion,
// definitions and symbols all come from the interpreter's own language server.
'use strict';

const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

function serverOptions() {
  const command = vscode.workspace.getConfiguration('kivo').get('interpreterPath') || 'kivo';
  // Module paths start from the folder kivo runs in, as in a terminal opened on the workspace.
  const folder = vscode.workspace.workspaceFolders && vscode.workspace.workspaceFolders[0];
  return { command, args: ['--lsp'], options: folder ? { cwd: folder.uri.fsPath } : {} };
}

async function start() {
  const options = serverOptions();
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

function activate(context) {
  context.subscriptions.push(vscode.workspace.onDidChangeConfiguration((event) => {
    if (event.affectsConfiguration('kivo.interpreterPath')) return restart();
    return undefined;
  }));
  return start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
