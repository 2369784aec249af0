-- An upload left half-way is shown with what it holds, and the next upload
-- of the same file takes it over or it is released.
--
-- The parts of an upload whose last call never came kept their
-- reservations for good (and, dropped a day later, belonged to nothing):
-- nothing said so, and nothing could free them. Now every part notes the
-- prefix of the reservations it made (private.reserve_uploaded takes it from
-- upload.batch) and the file it came from, so that:
--   halfway_uploads(p_branch) lists a branch's uploads without their last
--     call: kind, side, file, when it began, its parts, the reservations it
--     still holds and the ranges waiting for its last call (not live);
--   release_upload(p_upload, p_branch, p_kind, p_overruns) withdraws the
--     reservations it holds (those no cost has used) and forgets its parts
--     and waiting ranges;
--   the program sends the next upload of the same file, kind and side under
--     the id of the one left half-way, which takes it over: its parts are
--     answered as stored and its last call ends it.
-- Parts take p_file for it. Parts stored before this migration name no
-- prefix; their reservations stay as they are.

alter table private.uploads add column file_name text not null default '';
alter table private.register_parts add column batch text;
alter table private.reserved_parts add column batch text;

create or replace function private.reserve_uploaded(branch text, overruns integer, accounts text[]) returns integer
language plpgsql volatile security definer set search_path = '' set work_mem = '64MB' as $$
declare
  tx text := pg_current_xact_id()::text;
  kept text := current_setting('stamp.reserved_accounts', true);
  stamp text := private.utc_text(now());
  today text := to_char(private.today(), 'YYYY-MM-DD');
  -- Ids of one upload share a random prefix and follow the account order, so
  -- the primary key takes them as an append rather than at random places.
  -- An upload's part names its own prefix (upload.batch), by which the
  -- upload's reservations are found again.
  batch text := coalesce(nullif(current_setting('upload.batch', true), ''),
                         left(replace(gen_random_uuid()::text, '-', ''), 16) || ':');
  prev timestamptz;
  base timestamptz;
  last_stamp timestamptz;
  fresh text[];
  n integer;
begin
  if coalesce(cardinality(accounts), 0) = 0 then
    return 0;
  end if;
  -- The clock row as the row trigger takes it: locked to commit, so later
  -- writers of the table stamp above these rows.
  if kept is not null and split_part(kept, ' ', 1) = tx then
    prev := substr(kept, length(tx) + 2)::timestamptz;
  else
    update private.sync_clock c set last = c.last where c.table_name = 'reserved_accounts'
    returning c.last into prev;
  end if;
  base := greatest(clock_timestamp(), prev + interval '1 microsecond');

  perform set_config('stamp.bulk', tx, true);
  -- The rows go in account order, their stamps and ids following it: every
  -- index then takes them near its end instead of at random places.
  -- Twelve digits fit a bigint: the numbers are made unique and put in
  -- order as integers, far faster than as texts, and written back with
  -- their leading zeros.
  fresh := array(
    select l.account_no
    from (select distinct a::bigint as d from unnest(accounts) a where a ~ '^[0-9]{12}$' order by 1) u,
         lateral (select lpad(u.d::text, 12, '0') as account_no) l
    where not exists (select 1 from public.reserved_accounts r where r.account_no = l.account_no and not r.deleted));
  begin
    insert into public.reserved_accounts (id, account_no, overruns, source, holder, reserved_on, created_at, updated_at,
                                          branch_id, deleted, server_at)
    select batch || f.account_no, f.account_no, overruns, 'upload', '', today, stamp, stamp, branch, false,
           base + (f.n - 1) * interval '1 microsecond'
    from unnest(fresh) with ordinality f(account_no, n);
    get diagnostics n = row_count;
  exception when unique_violation then
    -- Another transaction reserved one of these numbers since the look above.
    insert into public.reserved_accounts (id, account_no, overruns, source, holder, reserved_on, created_at, updated_at,
                                          branch_id, deleted, server_at)
    select batch || f.account_no, f.account_no, overruns, 'upload', '', today, stamp, stamp, branch, false,
           base + (f.n - 1) * interval '1 microsecond'
    from unnest(fresh) with ordinality f(account_no, n)
    on conflict (account_no) where not deleted do nothing;
    get diagnostics n = row_count;
  end;
  perform set_config('stamp.bulk', '', true);
  -- The last stamp this list could take: later writers stamp above it.
  last_stamp := base + (cardinality(accounts) - 1) * interval '1 microsecond';

  if n > 0 then
    perform set_config('stamp.reserved_accounts', tx || ' ' || last_stamp::text, true);
    update private.sync_clock c set last = last_stamp
     where c.table_name = 'reserved_accounts' and c.last < last_stamp;
  end if;
  return n;
end $$;


-- The file an upload came from, noted by its first part that names one.
create function private.name_upload(upload_key text, in_branch text, of_kind text, side integer, file text) returns void
language sql volatile security definer set search_path = '' as $$
  update private.uploads u set file_name = file
   where u.upload_id = upload_key and u.created_by = auth.uid() and u.branch_id = in_branch and u.kind = of_kind
     and u.overruns = side and u.file_name = '' and coalesce(file, '') <> ''
$$;

revoke execute on function private.name_upload(text, text, text, integer, text) from public;

drop function public.upload_register_part(text, text, integer, jsonb, jsonb);

create function public.upload_register_part(p_upload text, p_branch text, p_overruns integer,
                                            p_starred jsonb default '[]'::jsonb, p_ranges jsonb default null,
                                            p_file text default null)
returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
declare
  ov integer := case when p_overruns = 1 then 1 else 0 end;
  starred text[];
  key text;
  held private.register_parts;
  up private.uploads;
  reserved integer;
  ranges integer := 0;
  batch text := left(replace(gen_random_uuid()::text, '-', ''), 16) || ':';
begin
  perform private.require_role(array['sysadmin']);
  if p_upload is null then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;
  perform private.check_upload_args(p_upload, p_branch, p_file, p_starred, 100000,
    'الحسابات المعلَّمة في الطلب الواحد أكثر من 100,000 — حدِّث البرنامج ليرفعها على دفعات');
  if p_ranges is not null and (jsonb_typeof(p_ranges) <> 'array' or jsonb_array_length(p_ranges) > 10000) then
    perform private.take_ranges(p_ranges); -- refuses with its text
  end if;
  perform private.lock_branch_uploads(p_branch);
  starred := private.json_texts(p_starred);
  key := private.list_digest(starred);
  if p_ranges is not null and jsonb_array_length(p_ranges) > 0 then
    key := md5(key || ':' || p_ranges::text);
  end if;
  select * into held from private.register_parts p
   where p.upload_id = p_upload and p.created_by = auth.uid() and p.branch_id = p_branch and p.overruns = ov
     and p.digest = key;
  if found then
    return jsonb_build_object('starred', held.starred, 'reserved_new', held.reserved)
        || case when held.ranges > 0 then jsonb_build_object('ranges', held.ranges) else '{}'::jsonb end;
  end if;
  up := private.upload_began(p_upload, p_branch, 'register', ov);
  if up.summary is not null then
    perform private.refuse_ended_upload();
  end if;
  perform private.name_upload(p_upload, p_branch, 'register', ov, p_file);
  if p_ranges is not null and jsonb_array_length(p_ranges) > 0 then
    ranges := private.take_ranges(p_ranges);
    if ranges + (select count(*) from private.register_part_ranges s
                  where s.upload_id = p_upload and s.created_by = auth.uid() and s.branch_id = p_branch
                    and s.overruns = ov) > 100000 then
      perform private.refuse_too_many_ranges();
    end if;
    insert into private.register_part_ranges (upload_id, created_by, branch_id, overruns, prefix, from_serial,
                                              to_serial, stray)
    select p_upload, auth.uid(), p_branch, ov, u.prefix, u.from_serial, u.to_serial, u.stray
    from pg_temp.upload_ranges u;
  end if;
  perform set_config('upload.batch', batch, true);
  reserved := private.reserve_uploaded(p_branch, ov, starred);
  perform set_config('upload.batch', '', true);
  insert into private.register_parts (upload_id, created_by, branch_id, overruns, starred, reserved, digest, ranges, batch)
  values (p_upload, auth.uid(), p_branch, ov, cardinality(starred), reserved, key, ranges, batch);
  return jsonb_build_object('starred', cardinality(starred), 'reserved_new', reserved)
      || case when ranges > 0 then jsonb_build_object('ranges', ranges) else '{}'::jsonb end;
end $$;

revoke execute on function public.upload_register_part(text, text, integer, jsonb, jsonb, text) from public, anon;
grant execute on function public.upload_register_part(text, text, integer, jsonb, jsonb, text) to authenticated;

drop function public.upload_reserved_part(text, text, integer, jsonb);

create function public.upload_reserved_part(p_upload text, p_branch text, p_overruns integer, p_accounts jsonb,
                                            p_file text default null)
returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
declare
  ov integer := case when p_overruns = 1 then 1 else 0 end;
  accounts text[];
  key text;
  held private.reserved_parts;
  up private.uploads;
  r record;
  batch text := left(replace(gen_random_uuid()::text, '-', ''), 16) || ':';
begin
  perform private.require_role(array['sysadmin']);
  if p_upload is null then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;
  perform private.check_upload_args(p_upload, p_branch, p_file, p_accounts, 100000,
    'حسابات التقرير في الطلب الواحد أكثر من 100,000 — حدِّث البرنامج ليرفعها على دفعات');
  perform private.lock_branch_uploads(p_branch);
  accounts := private.json_texts(p_accounts);
  key := private.list_digest(accounts);
  select * into held from private.reserved_parts p
   where p.upload_id = p_upload and p.created_by = auth.uid() and p.branch_id = p_branch and p.overruns = ov
     and p.digest = key;
  if found then
    return jsonb_build_object('listed', held.listed, 'reserved_new', held.reserved, 'inside', held.inside,
                              'outside', held.outside);
  end if;
  up := private.upload_began(p_upload, p_branch, 'report', ov);
  if up.summary is not null then
    perform private.refuse_ended_upload();
  end if;
  perform private.name_upload(p_upload, p_branch, 'report', ov, p_file);
  perform set_config('upload.batch', batch, true);
  select * into r from private.reserve_listed(p_branch, ov, accounts);
  perform set_config('upload.batch', '', true);
  insert into private.reserved_parts (upload_id, created_by, branch_id, overruns, digest, listed, inside, outside,
                                      reserved, sample, batch)
  values (p_upload, auth.uid(), p_branch, ov, key, r.listed, r.inside, r.outside, r.reserved, r.sample, batch);
  return jsonb_build_object('listed', r.listed, 'reserved_new', r.reserved, 'inside', r.inside, 'outside', r.outside);
end $$;

revoke execute on function public.upload_reserved_part(text, text, integer, jsonb, text) from public, anon;
grant execute on function public.upload_reserved_part(text, text, integer, jsonb, text) to authenticated;

-- The branch's uploads without their last call, newest first.
create function public.halfway_uploads(p_branch text) returns jsonb
language plpgsql stable security definer set search_path = '' as $$
begin
  perform private.require_role(array['sysadmin']);
  perform private.check_upload_args(null, p_branch, '', null, 0, '');
  return (
    select coalesce(jsonb_agg(jsonb_build_object(
             'upload', u.upload_id, 'kind', u.kind, 'overruns', u.overruns, 'file_name', u.file_name,
             'began_at', private.utc_text(u.began_at), 'parts', h.parts, 'held', h.held, 'ranges', h.ranges)
             order by u.began_at desc, u.upload_id), '[]'::jsonb)
    from private.uploads u,
         lateral private.upload_holds(u.upload_id, u.created_by, u.branch_id, u.kind, u.overruns) h
    where u.branch_id = p_branch and u.summary is null);
end $$;

-- What one upload left half-way holds: its parts, the live reservations of
-- its parts that no cost has used, and its ranges waiting for the last call.
create function private.upload_holds(upload_key text, creator uuid, in_branch text, of_kind text, side integer,
                                     out parts integer, out held integer, out ranges integer, out batches text[])
language plpgsql stable security definer set search_path = '' as $$
begin
  if of_kind = 'register' then
    select count(*), coalesce(array_agg(p.batch) filter (where p.batch is not null), '{}') into parts, batches
      from private.register_parts p
     where p.upload_id = upload_key and p.created_by = creator and p.branch_id = in_branch and p.overruns = side;
    select count(*) into ranges from private.register_part_ranges s
     where s.upload_id = upload_key and s.created_by = creator and s.branch_id = in_branch and s.overruns = side;
  else
    select count(*), coalesce(array_agg(p.batch) filter (where p.batch is not null), '{}') into parts, batches
      from private.reserved_parts p
     where p.upload_id = upload_key and p.created_by = creator and p.branch_id = in_branch and p.overruns = side;
    ranges := 0;
  end if;
  select count(*) into held from public.reserved_accounts r
   where r.branch_id = in_branch and r.source = 'upload' and not r.deleted and coalesce(r.cost_id, '') = ''
     and left(r.id, 17) = any (batches);
end $$;

create function public.release_upload(p_upload text, p_branch text, p_kind text, p_overruns integer) returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
declare
  ov integer := case when p_overruns = 1 then 1 else 0 end;
  stamp text := private.utc_text(now());
  u private.uploads;
  h record;
  released integer := 0;
  n integer;
begin
  perform private.require_role(array['sysadmin']);
  if p_upload is null or p_kind is null or p_kind not in ('register', 'report') then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;
  perform private.check_upload_args(p_upload, p_branch, '', null, 0, '');
  perform private.lock_branch_uploads(p_branch);
  for u in select * from private.uploads x
            where x.upload_id = p_upload and x.branch_id = p_branch and x.kind = p_kind and x.overruns = ov
              and x.summary is null loop
    select * into h from private.upload_holds(u.upload_id, u.created_by, u.branch_id, u.kind, u.overruns);
    update public.reserved_accounts r set deleted = true, updated_at = stamp
     where r.branch_id = p_branch and r.source = 'upload' and not r.deleted and coalesce(r.cost_id, '') = ''
       and left(r.id, 17) = any (h.batches);
    get diagnostics n = row_count;
    released := released + n;
    delete from private.register_part_ranges s
     where s.upload_id = u.upload_id and s.created_by = u.created_by and s.branch_id = p_branch and s.overruns = ov;
    delete from private.register_parts p
     where p_kind = 'register' and p.upload_id = u.upload_id and p.created_by = u.created_by and p.branch_id = p_branch
       and p.overruns = ov;
    delete from private.reserved_parts p
     where p_kind = 'report' and p.upload_id = u.upload_id and p.created_by = u.created_by and p.branch_id = p_branch
       and p.overruns = ov;
    delete from private.uploads x
     where x.upload_id = u.upload_id and x.created_by = u.created_by and x.branch_id = p_branch and x.kind = p_kind
       and x.overruns = ov;
  end loop;
  return jsonb_build_object('released', released);
end $$;

revoke execute on function private.upload_holds(text, uuid, text, text, integer) from public;
revoke execute on function public.halfway_uploads(text) from public, anon;
grant execute on function public.halfway_uploads(text) to authenticated;
revoke execute on function public.release_upload(text, text, text, integer) from public, anon;
grant execute on function public.release_upload(text, text, text, integer) to authenticated;
