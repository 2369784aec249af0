// Drives the stand-in with the hosted service's own JavaScript client and
// prints what each answer was, one JSON object on the last line; the test
// program that starts this holds what each answer must be.
// Arguments: base address, capped base address, publishable key, branch id.
'use strict';
const { createClient } = require('@supabase/supabase-js');

const [base, capped, key, branch] = process.argv.slice(2);
const options = { auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false } };

function seen(r) {
  return {
    status: r.status,
    code: r.error ? r.error.code ?? null : null,
    count: r.count ?? null,
    rows: Array.isArray(r.data) ? r.data.length : null,
    data: r.data ?? null,
  };
}

async function main() {
  const out = {};
  const anon = createClient(base, key, options);
  const signIn = await anon.auth.signInWithPassword({ email: 'one@varnod.test', password: '1234' });
  if (signIn.error) throw new Error('sign-in: ' + signIn.error.message);
  const access = signIn.data.session.access_token;
  const asUser = (url) =>
    createClient(url, key, { ...options, global: { headers: { Authorization: 'Bearer ' + access } } });
  const db = asUser(base);
  const rows = (from, to) =>
    db.from('st_rows').select('id', { count: 'exact' }).like('id', 'js*').order('id').range(from, to);

  out.firstPage = seen(await rows(0, 2));
  out.lastPage = seen(await rows(3, 5));
  out.wholeRange = seen(await rows(0, 9));
  out.pastTheEnd = seen(await rows(10, 12));
  out.uncounted = seen(await db.from('st_rows').select('id').like('id', 'js*').range(3, 5));

  out.deleteWithoutGrant = seen(await db.from('st_rows').delete().eq('id', 'js0'));
  out.deleteGranted = seen(await db.from('st_scratch').delete().eq('id', 'js-s1').select('id'));

  // An array whose objects differ in keys: the client names the columns.
  out.insertDiffering = seen(
    await db
      .from('st_rows')
      .insert([
        { id: 'jk1', branch_id: branch, amount: 1, note: 'one' },
        { id: 'jk2', branch_id: branch },
      ])
      .select('id,amount,note')
      .order('id')
  );

  // Left out of one object: null by default, the column's default when asked.
  out.insertNulls = seen(
    await db.from('st_rows').insert([{ id: 'jk3', branch_id: branch, deleted: true }, { id: 'jk4', branch_id: branch }])
  );
  out.insertDefaults = seen(
    await db
      .from('st_rows')
      .insert([{ id: 'jk5', branch_id: branch, deleted: true }, { id: 'jk6', branch_id: branch }], {
        defaultToNull: false,
      })
      .select('id,deleted')
      .order('id')
  );

  out.rpcGetStable = seen(await db.rpc('st_branch_rows', { p_branch: branch }, { get: true }));
  out.rpcHeadStable = seen(await db.rpc('st_branch_rows', { p_branch: branch }, { head: true }));
  out.rpcGetVolatileReading = seen(await db.rpc('st_add', { a: 1 }, { get: true }));
  out.rpcGetVolatileWriting = seen(await db.rpc('st_bump', {}, { get: true }));
  out.rpcPostVolatileWriting = seen(await db.rpc('st_bump'));

  // The refresh token presented again within the reuse interval.
  const first = signIn.data.session.refresh_token;
  const refresh = (token) => createClient(base, key, options).auth.refreshSession({ refresh_token: token });
  const second = await refresh(first);
  const again = await refresh(first);
  const user = again.data.session
    ? await createClient(base, key, options).auth.getUser(again.data.session.access_token)
    : { error: { message: 'no session' } };
  out.refreshAgain = {
    rotated: !second.error && second.data.session.refresh_token !== first,
    samePair: !again.error && again.data.session.refresh_token === second.data.session.refresh_token,
    userOk: !user.error,
    error: again.error ? again.error.code ?? again.error.message : null,
  };

  // A smaller cap on rows: one answer is cut, the pages past it come whole.
  const small = asUser(capped);
  out.cappedRead = seen(await small.from('st_rows').select('id', { count: 'exact' }).like('id', 'js*'));
  out.cappedNextPage = seen(
    await small.from('st_rows').select('id', { count: 'exact' }).like('id', 'js*').order('id').range(4, 9)
  );
  out.cappedEmptyPage = seen(
    await small.from('st_rows').select('id').like('id', 'js*').order('id').range(6, 9)
  );

  console.log(JSON.stringify(out));
}

main().catch((e) => {
  console.error('hosted client: ' + (e && e.stack ? e.stack : e));
  process.exit(1);
});
