// A small DevTools protocol client: finds the page on a DevTools port, evaluates scripts in it
// and types keys into it. Plain protocol calls keep the measuring cost the same for the
// application and the bare web view.
import { get } from 'node:http';
import WebSocket from 'ws';
import { sleep } from './session.mjs';

function getJson(url) {
  return new Promise((resolve, reject) => {
    const request = get(url, (response) => {
      let body = '';
      response.setEncoding('utf8');
      response.on('data', (chunk) => (body += chunk));
      response.on('end', () => {
        try {
          resolve(JSON.parse(body));
        } catch (error) {
          reject(error);
        }
      });
    });
    request.on('error', reject);
    request.setTimeout(2000, () => request.destroy(new Error('DevTools port did not answer')));
  });
}

/** Polls the port often, so finding the page adds little to a start-up figure. */
async function findPage(port, deadline) {
  while (Date.now() < deadline) {
    try {
      const targets = await getJson(`http://127.0.0.1:${port}/json/list`);
      const page = targets.find((t) => t.type === 'page' && t.url.startsWith('app://local/'));
      if (page) return page;
    } catch {
      // the port is not open yet
    }
    await sleep(10);
  }
  throw new Error(`no page on DevTools port ${port}`);
}

/** Connects to the application page behind a DevTools port. */
export async function connectPage(port, { timeoutMs = 30000 } = {}) {
  const deadline = Date.now() + timeoutMs;
  const target = await findPage(port, deadline);
  const socket = new WebSocket(target.webSocketDebuggerUrl, { perMessageDeflate: false });
  await new Promise((resolve, reject) => {
    socket.once('open', resolve);
    socket.once('error', reject);
  });
  const waiting = new Map();
  let nextId = 1;
  socket.on('message', (data) => {
    const message = JSON.parse(data);
    const call = waiting.get(message.id);
    if (!call) return;
    waiting.delete(message.id);
    if (message.error) call.reject(new Error(message.error.message));
    else call.resolve(message.result);
  });
  socket.on('close', () => {
    for (const call of waiting.values()) call.reject(new Error('DevTools connection closed'));
    waiting.clear();
  });

  const send = (method, params = {}) =>
    new Promise((resolve, reject) => {
      const id = nextId++;
      waiting.set(id, { resolve, reject });
      socket.send(JSON.stringify({ id, method, params }));
    });

  /** Evaluates an expression in the page; a promise is awaited and its value returned. */
  async function evaluate(expression) {
    const result = await send('Runtime.evaluate', {
      expression,
      awaitPromise: true,
      returnByValue: true,
    });
    if (result.exceptionDetails) {
      const detail = result.exceptionDetails.exception?.description ?? result.exceptionDetails.text;
      throw new Error(`page script failed: ${detail}`);
    }
    return result.result.value;
  }

  /**
   * Like evaluate, but starting again while the page is still being replaced (its first document
   * can go before the script answers). Gives up at the deadline.
   */
  async function evaluateWhileLoading(expression) {
    for (;;) {
      try {
        return await evaluate(expression);
      } catch (error) {
        if (Date.now() >= deadline || /page script failed/.test(error.message)) throw error;
        await sleep(10);
      }
    }
  }

  /** Types one printable character into the focused element, as a keyboard would. */
  async function typeCharacter(character) {
    const key = { key: character, text: character, unmodifiedText: character };
    await send('Input.dispatchKeyEvent', { type: 'keyDown', ...key });
    await send('Input.dispatchKeyEvent', { type: 'keyUp', key: character });
  }

  return { send, evaluate, evaluateWhileLoading, typeCharacter, close: () => socket.close() };
}

/**
 * A page expression that resolves once `condition` (an expression) holds and the page has drawn
 * a frame after it, with the wall-clock time of that moment. `already` tells that it held at the
 * first look, in which case the time is only an upper bound.
 */
export function whenReady(condition) {
  return `new Promise((resolve) => {
    const holds = () => { try { return Boolean(${condition}); } catch { return false; } };
    const settle = (already) => requestAnimationFrame(() => setTimeout(() => resolve({ at: Date.now(), already }), 0));
    if (holds()) return settle(true);
    const check = () => {
      if (!holds()) return;
      observer.disconnect();
      clearInterval(timer);
      settle(false);
    };
    const observer = new MutationObserver(check);
    observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    const timer = setInterval(check, 5);
  })`;
}
